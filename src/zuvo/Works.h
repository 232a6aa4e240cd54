// The works of an order: each one line of lab work. TWork holds what every line has (number, type, product
// code, quantity, price and tax); the album works add the designed product and its chosen options
// (catalogue entities the catalogue manager owns), the photo book its style, the prints their size, the
// shipping work the delivery address, the packaging work its rotation.
//
// Work types: 1 prints, 79 gifts, 84 photo books (from the product), 8 shipping, 11 packaging, 65 manual
// validation, 100 envelope print, 102 product sale (set by their constructors).
// Plain data: built and changed on the main thread; the order threads only read them.
#pragma once

#include "rtl/Money.h"

#include <QString>

namespace brv {

class TLeafletFold;
class TProduct;
class TProductCanvasFrame;
class TProductColor;
class TProductCover;
class TProductOption;
class TProductPaperSize;

// A read-write property: the getter Name, the setter SetName and the private field FName.
#define BRV_ORDER_PROPERTY(Type, Name)   \
public:                                  \
    Type Name() const {                  \
        return F##Name;                  \
    }                                    \
    void Set##Name(Type const& AValue) { \
        F##Name = AValue;                \
    }                                    \
                                         \
private:                                 \
    Type F##Name{};

enum : int {
    wtServicePrint = 1,
    wtGift = 79,
    wtQuorvel = 84,
    wtShipping = 8,
    wtPackaging = 11,
    wtManualValidation = 65,
    wtPrintEnvelope = 100,
    wtProductSale = 102,
};

class TWork {
public:
    TWork() = default;
    virtual ~TWork();
    TWork(const TWork&) = delete;
    TWork& operator=(const TWork&) = delete;

    // The class name the XML export names the work's element after (without its leading "T").
    virtual QString ClassName() const { return QStringLiteral("TWork"); }
    // Copies the fields of the levels the source shares with this work (not Parent); nothing from nil.
    virtual void Assign(const TWork* AObject);

    // For a frame work, the work it was copied from; not owned.
    BRV_ORDER_PROPERTY(TWork*, Parent)
    BRV_ORDER_PROPERTY(int, WorkNumber)
    BRV_ORDER_PROPERTY(int, WorkType)
    BRV_ORDER_PROPERTY(QString, LocalProductCode)
    BRV_ORDER_PROPERTY(QString, LocalProductDescription)
    BRV_ORDER_PROPERTY(int, Quantity)
    BRV_ORDER_PROPERTY(TMoney, Price)
    BRV_ORDER_PROPERTY(float, TaxType)
    BRV_ORDER_PROPERTY(TMoney, TaxAmount)
    BRV_ORDER_PROPERTY(QString, PricingModifier)
    BRV_ORDER_PROPERTY(QString, CouponCode)
    BRV_ORDER_PROPERTY(QString, CouponDescription)
};

// A work on a designed product. The entities are references into the catalogue; nil when not chosen.
class TCustomAlbumWork : public TWork {
public:
    QString ClassName() const override { return QStringLiteral("TCustomAlbumWork"); }
    void Assign(const TWork* AObject) override;

    BRV_ORDER_PROPERTY(TProduct*, Product)
    BRV_ORDER_PROPERTY(TProductPaperSize*, PaperSize)
    BRV_ORDER_PROPERTY(TProductCover*, Cover)
    BRV_ORDER_PROPERTY(TProductColor*, Color)
    BRV_ORDER_PROPERTY(TProductCanvasFrame*, CanvasFrame)
    BRV_ORDER_PROPERTY(TLeafletFold*, Fold)
    BRV_ORDER_PROPERTY(TProductOption*, OptionA)
    BRV_ORDER_PROPERTY(int, PaperSurface)
    BRV_ORDER_PROPERTY(int, NumberOfPages)
};

// A photo book.
class TQuorvelWork : public TCustomAlbumWork {
public:
    QString ClassName() const override { return QStringLiteral("TQuorvelWork"); }
    void Assign(const TWork* AObject) override;

    // The id of the product style row the book was made with (0: none).
    BRV_ORDER_PROPERTY(int, StyleID)
    BRV_ORDER_PROPERTY(int, QuantityMul)
};

// Photo prints; lengths in millimetres.
class TServicePrintWork : public TCustomAlbumWork {
public:
    QString ClassName() const override { return QStringLiteral("TServicePrintWork"); }
    void Assign(const TWork* AObject) override;

    BRV_ORDER_PROPERTY(int, PrintLength)
    BRV_ORDER_PROPERTY(int, PrintWidth)
    BRV_ORDER_PROPERTY(int, PrintsRequested)
    // 0 fit, 1 fill, 2 adaptive.
    BRV_ORDER_PROPERTY(int, ImageFillFlag)
    BRV_ORDER_PROPERTY(int, PrintAspectRatio)
};

class TGiftWork : public TCustomAlbumWork {
public:
    QString ClassName() const override { return QStringLiteral("TGiftWork"); }
};

// Delivery. Assign copies the common fields only: the address stays.
class TShippingWork : public TWork {
public:
    TShippingWork() { SetWorkType(wtShipping); }
    QString ClassName() const override { return QStringLiteral("TShippingWork"); }

    // The three address lines read as one text; writing wraps a text into them (see TOrder).
    QString Address() const;
    void SetAddress(const QString& AValue);

    BRV_ORDER_PROPERTY(int, ShippingMethod)
    BRV_ORDER_PROPERTY(QString, ShippingMethodDescription)
    // The pick-up shop.
    BRV_ORDER_PROPERTY(int, DealerNumber)
    BRV_ORDER_PROPERTY(QString, DealerName)
    BRV_ORDER_PROPERTY(QString, FirstName)
    BRV_ORDER_PROPERTY(QString, LastName)
    BRV_ORDER_PROPERTY(QString, AddressLine1)
    BRV_ORDER_PROPERTY(QString, AddressLine2)
    BRV_ORDER_PROPERTY(QString, AddressLine3)
    BRV_ORDER_PROPERTY(QString, City)
    BRV_ORDER_PROPERTY(QString, StateorProvince)
    BRV_ORDER_PROPERTY(QString, PostalCode)
    BRV_ORDER_PROPERTY(QString, CountryCode)
    BRV_ORDER_PROPERTY(QString, TelephoneNumber)
};

class TPackagingWork : public TWork {
public:
    TPackagingWork() { SetWorkType(wtPackaging); }
    QString ClassName() const override { return QStringLiteral("TPackagingWork"); }
    void Assign(const TWork* AObject) override;

    BRV_ORDER_PROPERTY(int, Rotation)
};

class TPrintEnvelopeWork : public TWork {
public:
    TPrintEnvelopeWork() { SetWorkType(wtPrintEnvelope); }
    QString ClassName() const override { return QStringLiteral("TPrintEnvelopeWork"); }
};

class TManualValidationWork : public TWork {
public:
    TManualValidationWork() { SetWorkType(wtManualValidation); }
    QString ClassName() const override { return QStringLiteral("TManualValidationWork"); }
};

// An extra product sold with the order (gift box, optional product).
class TProductSaleWork : public TWork {
public:
    TProductSaleWork() { SetWorkType(wtProductSale); }
    QString ClassName() const override { return QStringLiteral("TProductSaleWork"); }
};

// A free-text address cut into three lines of at most 50 columns where it has room to break; lines beyond
// the third are lost. JoinAddress reads them back as one text.
void SplitAddress(const QString& AText, QString& ALine1, QString& ALine2, QString& ALine3);
inline QString JoinAddress(const QString& ALine1, const QString& ALine2, const QString& ALine3) {
    return ALine1 + ALine2 + ALine3;
}

}  // namespace brv
