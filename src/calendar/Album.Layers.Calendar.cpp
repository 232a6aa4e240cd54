#include "calendar/Album.Layers.Calendar.h"

#include "album/Album.Storage.h"
#include "core/ObjectStorage.Types.h"

#include <pugixml.hpp>

#include <strings.h>
#include <algorithm>
#include <cmath>

namespace brv {

namespace cb = CalendarBitmaps;

namespace {

// The range of dates the run-time library encodes: 0001-01-01 to the last moment of 9999-12-31.
constexpr double kMinDateTime = -693593.0;
constexpr double kMaxDateTime = 2958466.0;

// The "ID" of a "Calendar" element; absent or not a number reads as 0.
int CalendarID(const pugi::xml_node& ACalendar) {
    const pugi::xml_node id = FindChildNoCase(ACalendar, "ID");
    if (!id) {
        return 0;
    }
    return ParseCalendarInteger(QString::fromUtf8(id.text().get())).value_or(0);
}

// The element alone as an XML document in UTF-8.
QByteArray ElementDocument(const pugi::xml_node& AElement) {
    struct TWriter : pugi::xml_writer {
        QByteArray Bytes;
        void write(const void* AData, size_t ASize) override {
            Bytes.append(static_cast<const char*>(AData), static_cast<qsizetype>(ASize));
        }
    };
    pugi::xml_document document;
    document.append_copy(AElement);
    TWriter writer;
    document.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
    return writer.Bytes;
}

}  // namespace

TCalendarBox::TCalendarBox() : FDate(StartOfTheMonth(brv::Date())) {}

TCalendarBox::~TCalendarBox() = default;

int TCalendarBox::Theme() {
    LoadResources();
    return FTheme;
}

void TCalendarBox::SetTheme(int AValue) {
    if (ChangeField(FTheme, AValue)) {
        Invalidate(true);
    }
}

int TCalendarBox::Language() {
    LoadResources();
    return FLanguage;
}

void TCalendarBox::SetLanguage(int AValue) {
    if (ChangeField(FLanguage, AValue)) {
        Invalidate(true);
    }
}

QByteArray TCalendarBox::Data() {
    LoadResources();
    return FData;
}

void TCalendarBox::SetData(const QByteArray& AValue) {
    if (ChangeField(FData, AValue)) {
        // The calendar read from the old design would go on drawing it.
        FCalendar.reset();
        Invalidate(true);
    }
}

TDateTime TCalendarBox::Date() {
    LoadResources();
    return FDate;
}

void TCalendarBox::SetDate(TDateTime AValue) {
    if (ChangeField(FDate, AValue)) {
        Invalidate(true);
    }
}

TCalendar* TCalendarBox::Calendar() {
    LoadResources();
    if (!FCalendar) {
        auto calendar = std::make_unique<TCalendar>();
        // Pictures named with a folder ("Resources\Moons.png") come from the install tree, as for the
        // renderer. The template's own folder is not known once the design is kept in the project.
        calendar->ResourceFolder = DefaultCalendarResourceFolder();
        if (!FData.isEmpty()) {
            try {
                calendar->Load(FData);
            } catch (...) {
                // The failure is reported once; from then on the layer has a calendar without items, not
                // one holding the items read up to the failure.
                FCalendar = std::make_unique<TCalendar>();
                throw;
            }
        }
        FCalendar = std::move(calendar);
    }
    return FCalendar.get();
}

bool TCalendarBox::LoadFromFile(const QString& AFileName, int AID) {
    LoadResources();
    pugi::xml_document document;
    LoadCalendarDocument(document, AFileName);
    const pugi::xml_node calendars = document.document_element().child("Calendars");
    for (pugi::xml_node child = calendars.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element || strcasecmp(child.name(), "Calendar") != 0 ||
            CalendarID(child) != AID) {
            continue;
        }
        // Stored as it stands: themed items are not split, old backgrounds and borders not converted.
        FCalendar.reset();
        FData = ElementDocument(child);
        Invalidate(true);
        return true;
    }
    return false;
}

void TCalendarBox::SetAlphaColor(TAlphaColor) {
    TLayer::SetAlphaColor(0xFFFFFFFF);
}

bool TCalendarBox::Empty() {
    return Data().isEmpty();
}

TIEBitmap* TCalendarBox::Bitmap() {
    return RenderOwnBitmap();
}

void TCalendarBox::RenderToBitmap(TIEBitmap& ABitmap, const TRect& AROI, int xDst, int yDst, int dxDst,
                                  int dyDst, bool EnableAlpha, bool SolidBackground, TResampleFilter Filter) {
    LoadResources();
    const int boxWidth = Right() - Left();
    const int boxHeight = Bottom() - Top();
    // The picture holds the calendar alone, without a shadow, so the content starts at its top-left
    // corner: an origin moved by the shadow's rectangle would draw the calendar off its box.
    xSrc = 0;
    ySrc = 0;
    dxSrc = boxWidth;
    dySrc = boxHeight;
    if (&ABitmap != FBitmap.get()) {
        Update();
    }
    // A layer read from a project keeps the picture it was stored with, also without a design of its
    // own (the older records kept none); only a changed layer without a design draws nothing.
    if (FModified && Empty()) {
        return;
    }
    if (FModified && boxWidth > 0 && boxHeight > 0 && dxDst > 0 && dyDst > 0) {
        TCalendar* calendar = Calendar();
        dxSrc = std::min(dxSrc, dxDst);
        dySrc = std::min(dySrc, dyDst);
        FixResizeLayer();
        const int W = Width();
        const int H = Height();
        if (W <= 0 || H <= 0) {
            FBitmap->FreeImage();  // a box too thin for any content at its turn
        } else {
            // White (the layer's colour) and fully transparent until the calendar draws on it.
            cb::NewTransparent(*FBitmap, W, H);
            FBitmap->Fill(AlphaColorToColor(AlphaColor()));
            TRect area(0, 0, W, H);
            calendar->Realign(area);
            calendar->SetDate(FDate);
            calendar->RenderToBitmap(*FBitmap);
            RotateBitmap(*FBitmap, Filter != rfNone);
            FBitmap->Resize(dxSrc, dySrc, 0, 0, iehCenter, ievCenter);
        }
    }
    TLayer::RenderToBitmap(ABitmap, AROI, xDst, yDst, dxDst, dyDst, EnableAlpha, SolidBackground, Filter);
}

void TCalendarBox::Assign(TLayer& ASource) {
    TLayer::Assign(ASource);
    if (auto* source = dynamic_cast<TCalendarBox*>(&ASource); source != nullptr && source != this) {
        SetData(source->Data());
        SetTheme(source->Theme());
        SetLanguage(source->Language());
        SetDate(source->Date());
    }
}

void TCalendarBox::FreeResources() {
    TLayer::FreeResources();
    FCalendar.reset();
}

void TCalendarBox::WriteKindRecord(TStream& AStream) {
    LoadResources();
    TObjectStorageWriter writer(AStream);
    writer.WriteInteger(FTheme);
    writer.WriteInteger(FLanguage);
    writer.WriteBytes(FData);
    writer.WriteDouble(FDate);
}

void TCalendarBox::ReadKindRecord(TStream& AStream, int AVersion) {
    // Whatever was built belongs to the values read over now.
    FCalendar.reset();
    if (AVersion < kCalendarRecordVersion) {
        FTheme = 0;
        FLanguage = 0;
        FData.clear();
        return;
    }
    TObjectStorageReader reader(AStream);
    FTheme = reader.ReadInteger();
    FLanguage = reader.ReadInteger();
    FData = reader.ReadBytes();
    const double date = reader.ReadDouble();
    if (!std::isfinite(date) || date < kMinDateTime || date >= kMaxDateTime) {
        throw EReadError(QStringLiteral("Invalid date %1").arg(date));
    }
    FDate = date;
}

void RegisterCalendarBoxKind() {
    TAlbumLayerKind kind = AlbumLayerKind<TCalendarBox>(cidCalendarBox);
    kind.RecordVersion = kCalendarRecordVersion;
    kind.WritePart = [](TCustomAlbumStorage&, TStream& AStream, TLayer& ALayer) {
        static_cast<TCalendarBox&>(ALayer).WriteKindRecord(AStream);
    };
    kind.ReadPart = [](TCustomAlbumStorage&, TStream& AStream, TLayer& ALayer, int AVersion) {
        static_cast<TCalendarBox&>(ALayer).ReadKindRecord(AStream, AVersion);
    };
    RegisterAlbumLayerKind(kind);
}

}  // namespace brv
