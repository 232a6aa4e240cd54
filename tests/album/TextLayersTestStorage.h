// The text and barcode layers in the album's test store: class ids of their own and each record written
// and read by the kind's own record methods; and a look at a layer's cached bitmap without the Bitmap read
// (which would render it).
#pragma once

#include "AlbumTestStorage.h"
#include "album/Album.Layers.BarcodeBox.h"
#include "album/Album.Layers.RTFBox.h"

namespace brv::albumtest {

enum : int { cidRTFBox = 105, cidBarCodeBox = 106 };

class TTextLayersTestStorage : public TModelTestStorage {
public:
    int GetClassID(TStoredObject* AObject) override {
        if (dynamic_cast<TRTFBox*>(AObject))
            return cidRTFBox;
        if (dynamic_cast<TBarCodeBox*>(AObject))
            return cidBarCodeBox;
        return TModelTestStorage::GetClassID(AObject);
    }
    std::unique_ptr<TStoredObject> CreateObject(int AClassID) override {
        std::unique_ptr<TLayer> layer;
        if (AClassID == cidRTFBox) {
            layer = std::make_unique<TRTFBox>();
        } else if (AClassID == cidBarCodeBox) {
            layer = std::make_unique<TBarCodeBox>();
        } else {
            return TModelTestStorage::CreateObject(AClassID);
        }
        layer->SetOwner(this);
        return layer;
    }
    void WriteObject(TStream& AStream, TStoredObject* AObject, int& AVersion) override {
        if (auto* text = dynamic_cast<TRTFBox*>(AObject)) {
            AVersion = TLayer::kRecordVersion;
            text->WriteRecord(AStream);
        } else if (auto* barcode = dynamic_cast<TBarCodeBox*>(AObject)) {
            AVersion = TLayer::kRecordVersion;
            barcode->WriteRecord(AStream);
        } else {
            TModelTestStorage::WriteObject(AStream, AObject, AVersion);
        }
    }
    void ReadObject(TStream& AStream, TStoredObject* AObject, int AVersion) override {
        if (auto* text = dynamic_cast<TRTFBox*>(AObject)) {
            text->ReadRecord(AStream, AVersion);
        } else if (auto* barcode = dynamic_cast<TBarCodeBox*>(AObject)) {
            barcode->ReadRecord(AStream, AVersion);
        } else {
            TModelTestStorage::ReadObject(AStream, AObject, AVersion);
        }
    }
};

// A layer kind with its cached bitmap in view.
template <class TKind>
class TProbe : public TKind {
public:
    TIEBitmap& Cache() { return *this->FBitmap; }
};

}  // namespace brv::albumtest
