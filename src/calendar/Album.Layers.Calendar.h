// TCalendarBox: the calendar layer. It keeps one "Calendar" element of a calendar template file as an XML
// document of its own (Data) and draws that design for the month of Date with the calendar model of the
// renderer, without a renderer: no theme split, no legacy conversion, language 0 and the design's own
// "FormatSettings". Theme and Language are the choices the inspector shows and reloads with; the drawing
// does not use them. The layer's colour is always white and what the calendar leaves undrawn is
// transparent.
//
// In the project file the layer has class id 18. Its record, version 15, is the common layer part followed
// by the calendar part (Theme, Language, Data, Date); a record of version 13 is the common part alone and
// reads as a layer without design. The kind enters the project store's table through
// RegisterCalendarBoxKind, which the program calls at start-up.
//
// Threads: as every layer, under the store's lock; the built calendar belongs to the layer.
#pragma once

#include "album/Album.Layers.h"
#include "calendar/CalendarRender.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace brv {

class TCalendarBox : public TLayer {
public:
    TCalendarBox();
    ~TCalendarBox() override;

    TLayer* CreateInstance(TObjectStorage* AOwner) const override { return Create<TCalendarBox>(AOwner); }

    // A write that changes the value stores it and invalidates the layer with its picture freed; a new
    // Data also drops the calendar built from the old one.
    int Theme();
    void SetTheme(int AValue);
    int Language();
    void SetLanguage(int AValue);
    // One "Calendar" element as a complete XML document in UTF-8; empty: no design.
    QByteArray Data();
    void SetData(const QByteArray& AValue);
    // The month to show, passed to the calendar as it stands: a date inside a month shows the whole month
    // in its day grid but starts the moon list and a day line at that day. A new layer shows the first day
    // of the current month.
    TDateTime Date();
    void SetDate(TDateTime AValue);
    // The calendar read from Data, built on first use (an empty one for empty Data). Data that does not
    // read raises here once; the layer then keeps an empty calendar, which draws nothing, until its design
    // changes or its resources are freed.
    TCalendar* Calendar();

    // Takes the first child "Calendar" (any case) of the root's "Calendars" element of the template file
    // whose "ID" is AID (absent: 0), stored unchanged as Data. False, with nothing changed, when the file
    // holds none; a file that does not parse raises and leaves the layer as it was.
    bool LoadFromFile(const QString& AFileName, int AID);

    // The layer's colour stays white whatever is assigned.
    void SetAlphaColor(TAlphaColor AValue) override;
    // Empty while Data is empty.
    bool Empty() override;
    TIEBitmap* Bitmap() override;
    using TLayer::RenderToBitmap;
    // Nothing at all for empty Data. Into another bitmap: the layer is brought up to date at full size
    // first, then drawn scaled. The calendar is drawn unrotated at Width x Height on white, fully
    // transparent where it draws nothing, then turned by the rotation.
    void RenderToBitmap(TIEBitmap& ABitmap, const TRect& AROI, int xDst, int yDst, int dxDst, int dyDst,
                        bool EnableAlpha, bool SolidBackground, TResampleFilter Filter) override;
    // The common values, then the design, its choices and the month of another calendar layer.
    void Assign(TLayer& ASource) override;
    using TLayer::Assign;
    // The picture's pixels and the built calendar.
    void FreeResources() override;

    // The calendar part of the record: Theme, Language, Data (length and bytes), Date (double).
    void WriteKindRecord(TStream& AStream);
    // A record of version 13 has no calendar part: the layer reads as one without design.
    void ReadKindRecord(TStream& AStream, int AVersion);

private:
    int FTheme = 0;
    int FLanguage = 0;
    QByteArray FData;
    TDateTime FDate = 0;
    std::unique_ptr<TCalendar> FCalendar;
};

// Enters the calendar layer (class id 18, record version 15) in the project store's table of layer kinds.
// Calling it again changes nothing.
void RegisterCalendarBoxKind();

}  // namespace brv
