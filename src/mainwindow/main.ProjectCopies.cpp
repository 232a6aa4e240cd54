/*
 * Turns the open album into three other things: a PDF, an emptied template and a measuring
 * pattern. The PDF path goes sheet by sheet from page area to rendered bitmap to paper size, and
 * leaves the sheets' content as it is. The template and pattern paths change the album's own
 * layers in place and do not put them back. Sheets and layers are walked through ForEach, and
 * resources are let go inside the loops rather than at the end. Pixels converts tenths of a
 * millimetre for the page margin and the rulers.
 */
#include "mainwindow/main.ProjectCopies.h"

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "dunmarro/maindefs.h"
#include "ipp/ImagePackRoutes.h"
#include "platform/imagepack/IEPdf.h"
#include "rtl/Math.h"
#include "skin/Skin.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace brv {

namespace {

// Tenths of a millimetre in pixels at APixelsPerInch.
int Pixels(int ATenths, int APixelsPerInch) {
    // Multiplying as double keeps the fraction until the one rounding: 20 tenths at 300 ppi give
    // 23.6, so 24 pixels. Negative lengths convert too, which the ruler ticks rely on.
    return static_cast<int>(Round(double(ATenths) * APixelsPerInch / 254));
}

// A null list counts as empty. Null items are skipped but still use up their index, so AIndex is
// the position in the list. Count is read again on each pass, as AProc may change the list.
template <class TList, class TProc>
void ForEach(TList* AList, TProc AProc) {
    if (AList == nullptr) {
        return;
    }
    for (int i = 0; i < AList->Count(); ++i) {
        if (auto* item = AList->Get(i)) {
            AProc(item, i);
        }
    }
}

// For these products the template clears the layers of every sheet, the cover included; for the
// others SaveAlbumAsTemplate empties box by box and keeps the layout.
bool TemplateLosesEveryLayer(int AProductID) {
    switch (AProductID) {
        case 4:
        case 5:
        case 6:
        case 18:
        case 20:
        case 21:
            return true;
        default:
            return false;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The PDF copy

TRect PDFPageArea(TSheet& ASheet, int APixelsPerInch) {
    TRect area = ASheet.BleedBox();
    const int grow = Pixels(20, APixelsPerInch);
    area.Inflate(grow, grow);
    return area;
}

QSizeF PDFPaperSize(const TIEBitmap& APage, int APixelsPerInch) {
    // A resolution of 0 or less would divide by zero, so it counts as 1. A point is 1/72 inch:
    // 2480 pixels at 300 ppi give 595.2, rounded to 595 points.
    const int ppi = std::max(APixelsPerInch, 1);
    return QSizeF(Round(APage.Width() * 72.0 / ppi), Round(APage.Height() * 72.0 / ppi));
}

void RenderPDFPage(TSheet& ASheet, int APixelsPerInch, TIEBitmap& ABitmap) {
    const TRect area = PDFPageArea(ASheet, APixelsPerInch);
    // At least one pixel each way, so that an empty page area still gives a bitmap to draw on.
    ABitmap.Allocate(std::max(area.Width(), 1), std::max(area.Height(), 1), ie24RGB);
    // Where no layer covers it the page is the sheet's own colour, as the sheet is printed.
    ABitmap.Fill(AlphaColorToColor(ASheet.AlphaColor()));
    // Sheet pixels start at the media box's corner; the page starts at the area's.
    const int dx = -area.Left;
    // The area usually starts at negative coordinates. With area.Left = -59, dx is 59, and a layer
    // at sheet position 0 is drawn 59 pixels into the page.
    const int dy = -area.Top;
    ForEach(ASheet.Layers(), [&](TLayer* ALayer, int) {
        if (ALayer->Visible() && !ALayer->InvalidContent() && (ALayer->Flags() & lyMask) == 0) {
            ALayer->Update();
            const TRect box = ALayer->BoundRect();
            ALayer->RenderToBitmap(ABitmap, TRect(), box.Left + dx, box.Top + dy, box.Width(), box.Height(),
                                   true, !ABitmap.HasAlphaChannel(), rfLanczos3);
        }
        // Runs for skipped layers as well, and inside the loop, so that the resources of one layer
        // need not stay loaded while the next ones render.
        ALayer->FreeResources();
    });
    // Layers are placed in unrotated sheet coordinates, so turning comes after the last of them.
    // It can change the bitmap's width and height, which is why SaveAlbumAsPDF measures the
    // finished bitmap and not PDFPageArea.
    if (ASheet.Rotation() != 0) {
        RotateBitmapFast(ABitmap, -ASheet.Rotation(), false, TRGB{0, 0, 0});
    }
    ABitmap.SetPixelFormat(ASheet.PixelFormat());
}

void SaveAlbumAsPDF(TAlbum& AAlbum, const QString& AFileName) {
    TIOParams params;
    params.JPEG_ColorSpace = ioJPEG_RGB;
    params.JPEG_Quality = 98;
    params.JPEG_DCTMethod = ioJPEG_ISLOW;
    params.JPEG_CromaSubsampling = ioJPEG_NONE;
    params.JPEG_OptimalHuffman = false;
    params.JPEG_Smooth = 0;
    params.JPEG_Progressive = false;
    TIEPdfWriter pdf(AFileName);
    // Each page is its own sheet's size: the cover and the inner spreads differ.
    ForEach(AAlbum.Sheets(), [&](TSheet* ASheet, int) {
        // Local to the pass, so one page picture is in memory at a time.
        TIEBitmap page;
        RenderPDFPage(*ASheet, AAlbum.PixelsPerInch(), page);
        const QSizeF paper = PDFPaperSize(page, AAlbum.PixelsPerInch());
        // The size has to be set before AddPage, because it applies to the page being added.
        pdf.SetPaperSize(paper.width(), paper.height());
        pdf.AddPage(page, params);
        ASheet->FreeResources();
    });
    pdf.Close();
}

QString PDFFileNameOf(const QString& AProjectFileName) {
    const QFileInfo info(AProjectFileName);
    // completeBaseName drops just the last extension: "boda.v2.abc" becomes "boda.v2.pdf" in the
    // same folder.
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".pdf"));
}

// ---------------------------------------------------------------------------------------------------------
// The project template

QString TemplateFileNameOf(const QString& AProjectFileName, const QString& AProjectsFolder) {
    return QDir(AProjectsFolder).filePath(QLatin1Char('$') + QFileInfo(AProjectFileName).fileName());
}

void SaveAlbumAsTemplate(TCustomAlbumStorage& AStore, const QString& AFileName) {
    TAlbum* album = AStore.Album();
    TSheet* cover = album->Cover();
    // The cover is handled by layer name, whether or not the layer is locked: %BACK% stays but is
    // marked as having no valid content, %LOGO% is cleared. This comes before the product choice,
    // so it happens for both kinds of template.
    if (cover != nullptr) {
        ForEach(cover->Layers(), [](TLayer* ALayer, int) {
            if (ALayer->Name() == QStringLiteral("%BACK%")) {
                ALayer->SetInvalidContent(true);
            }
            if (ALayer->Name() == QStringLiteral("%LOGO%")) {
                ALayer->Clear();
            }
        });
    }
    if (TemplateLosesEveryLayer(album->ID())) {
        ForEach(album->Sheets(), [](TSheet* ASheet, int) {
            if (ASheet->Layers() != nullptr) {
                ASheet->Layers()->Clear();
            }
        });
    } else {
        ForEach(album->Sheets(), [&](TSheet* ASheet, int AIndex) {
            // The cover was treated above and keeps its other layers. In an album without a cover,
            // sheet 0 is an ordinary sheet and is emptied like the rest.
            if (AIndex == 0 && cover != nullptr) {
                return;
            }
            ForEach(ASheet->Layers(), [](TLayer* ALayer, int) {
                // Locked and background layers belong to the layout and stay untouched, even one
                // named %LOGO%.
                if (ALayer->Locked() || ALayer->Background()) {
                    return;
                }
                if (ALayer->Name() == QStringLiteral("%LOGO%")) {
                    ALayer->Clear();
                }
                if (auto* box = dynamic_cast<TFrameBox*>(ALayer)) {
                    if (!box->IsNamed()) {
                        box->SetName(QString());
                    }
                    // The box itself stays with its place on the sheet. Frame, border, crop and
                    // colour corrections are reset together, as they belonged to the photo that is
                    // taken out. Layers of other types keep their content, apart from %LOGO%.
                    box->SetFrame(nullptr);
                    box->SetBorder(0);
                    box->SetFrameRotation(0);
                    box->SetTrim(TRect());
                    box->SetRed(0);
                    box->SetGreen(0);
                    box->SetBlue(0);
                    box->SetContrast(0);
                    box->SetSaturation(0);
                    box->SetMonocrome(false);
                    box->SetNegative(false);
                }
            });
            // The thumbnail is redrawn after the boxes are emptied, else it would still show the
            // user's photos in the template.
            ASheet->RefreshThumbnail();
            AStore.FreeResources();
        });
    }
    AStore.SaveTemplate(AFileName);
}

// ---------------------------------------------------------------------------------------------------------
// The ruler pattern

int RulerTickLength(int APosition, int APixelsPerInch, bool& ARed) {
    // Set first, so that each early return leaves ARed defined. The tests then run from coarse to
    // fine: 200 gives 100, 150 gives 50, 30 gives 10.
    ARed = false;
    if (APosition % 100 == 0) {
        return 100;
    }
    if (APosition % 50 == 0) {
        return 50;
    }
    if (APosition % 10 == 0) {
        return 10;
    }
    // Below 7 pixels a millimetre only the half millimetre can be told apart.
    if (APixelsPerInch * 10 / 254 < 7) {
        // The division is whole: 150 ppi gives 5 and lands here, 300 ppi gives 11 and goes on to
        // the fine ticks. The lowest resolution with fine ticks is 178.
        return APosition % 5 == 0 ? -10 : 0;
    }
    int length = 0;
    // The remainder of a negative number is negative in C++, so abs makes both halves of the ruler
    // alike: -12 and 12 both end in 2.
    switch (std::abs(APosition) % 10) {
        case 2:
        case 8:
        case 5:
            length = -10;
            break;
        case 4:
        case 6:
            length = 10;
            break;
        default:
            return 0;
    }
    // Even tenths are red, the half millimetre is black: 2 and 8 give -10 in red, 4 and 6 give 10
    // in red, 5 gives -10 in black.
    ARed = APosition % 2 == 0;
    return length;
}

QImage RulerPatternPicture(TSheet& ASheet, int ANumber) {
    const int ppi = ASheet.PixelsPerInch();
    const int bleedLeft = ASheet.BleedLeft();
    const int bleedTop = ASheet.BleedTop();
    const int w = ASheet.Width() + bleedLeft + ASheet.BleedRight();
    const int h = ASheet.Height() + bleedTop + ASheet.BleedBottom();
    QImage picture(std::max(w, 1), std::max(h, 1), QImage::Format_RGB888);
    picture.fill(QColor(255, 0, 0));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Lines end one pixel before their end point, as the system's line drawing does.
    auto line = [&painter](int x1, int y1, int x2, int y2, const QColor& AColor) {
        if (x1 == x2 && y1 == y2) {
            return;
        }
        painter.setPen(QPen(AColor, 0));
        // The end point moves one pixel back towards the start, in either direction. A tick from y
        // = 100 with a span of -12 aims at 88 and stops at 89, so it covers 12 pixels.
        const int ex = x2 == x1 ? x2 : x2 - (x2 > x1 ? 1 : -1);
        const int ey = y2 == y1 ? y2 : y2 - (y2 > y1 ? 1 : -1);
        painter.drawLine(x1, y1, ex, ey);
    };
    painter.setPen(QPen(QColor(255, 255, 0), 0));
    painter.setBrush(Qt::NoBrush);
    // drawRect with a one-pixel pen covers one pixel more than the given width and height, hence
    // the -1 here and in the trim outline below.
    painter.drawRect(0, 0, w - 1, h - 1);
    // Corners given as two points are both inside a QRect, so the right and bottom ones are one
    // pixel short of the bleed.
    const QRect trim(QPoint(bleedLeft, bleedTop),
                     QPoint(w - ASheet.BleedRight() - 1, h - ASheet.BleedBottom() - 1));
    painter.fillRect(trim, Qt::white);
    painter.setPen(QPen(Qt::black, 0));
    painter.drawRect(trim.adjusted(0, 0, -1, -1));
    // The centre is that of the picture with its bleeds. With unequal bleeds it is not the centre
    // of the trim area.
    const int cx = w / 2;
    const int cy = h / 2;
    line(0, cy, w, cy, Qt::black);
    line(cx, 0, cx, h, Qt::black);
    auto ruler = [&](int ACentre, bool AHorizontal) {
        // Tenths of a millimetre from the centre to the edge: 1181 pixels at 300 ppi give 1000.
        // Each tick is then converted from the centre on its own, so rounding errors do not add up
        // along the ruler.
        const int n = static_cast<int>(Round(double(ACentre) * 254 / ppi));
        for (int t = -n; t <= n; ++t) {
            bool red = false;
            const int length = RulerTickLength(t, ppi, red);
            if (length == 0) {
                continue;
            }
            const QColor colour = red ? QColor(255, 0, 0) : QColor(Qt::black);
            const int at = Pixels(t, ppi);
            const int span = Pixels(length, ppi);
            if (AHorizontal) {
                line(cx + at, cy, cx + at, cy + span, colour);
            } else {
                line(cx, cy + at, cx + span, cy + at, colour);
            }
        }
    };
    ruler(cx, true);
    ruler(cy, false);
    // The sheet's number in the top-left quarter, inside the bleeds and 5 mm more.
    const int margin = Pixels(50, ppi);
    // The left and top bleeds are also taken off the right and bottom, which keeps the box centred
    // in the quarter. On a small sheet nothing may be left, and the number is then omitted.
    const QRect box =
        QRect(QPoint(0, 0), QPoint(w / 2 - 1, h / 2 - 1))
            .adjusted(bleedLeft + margin, bleedTop + margin, -(bleedLeft + margin), -(bleedTop + margin));
    if (box.width() > 0 && box.height() > 0) {
        const QString text = QString::number(ANumber);
        QFont font;
        font.setBold(true);
        font.setPixelSize(box.height());
        const int width = QFontMetrics(font).horizontalAdvance(text);
        if (width > box.width()) {
            // The font starts at the full box height and shrinks in proportion when the text is
            // too wide: height 400, box width 300 and text width 600 give 200. The 64-bit product
            // cannot overflow.
            font.setPixelSize(std::max(1, static_cast<int>(int64_t(box.height()) * box.width() / width)));
        }
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
    }
    // Drawing must be finished before the picture is handed out, as the painter still refers to
    // it.
    painter.end();
    return picture;
}

void ApplyRulerPattern(TCustomAlbumStorage& AStore) {
    TAlbum* album = AStore.Album();
    ForEach(album->Sheets(), [&](TSheet* ASheet, int AIndex) {
        ASheet->SetAlphaColor(0xFFA0A0A0);
        if (ASheet->Layers() != nullptr) {
            ASheet->Layers()->Clear();
        }
        const QImage picture = RulerPatternPicture(*ASheet, AIndex + 1);
        auto image = std::make_unique<TLayerImage>();
        ImageToIEBitmap(picture, *image);
        image->SetPixelFormat(ie24RGB);
        // The store takes ownership of the picture in the next line; this plain pointer is kept
        // for SetImage.
        TLayerImage* stored = image.get();
        AStore.AddObject(std::move(image));
        auto* box = TAlbumObject::Create<TImageBox>(&AStore);
        try {
            box->SetImage(stored);
            // Starts at minus the bleeds and spans sheet plus bleeds, the same size as the
            // picture, so the pattern is shown at one to one and its rulers measure true.
            box->SetBoundRect(TRect(-ASheet->BleedLeft(), -ASheet->BleedTop(),
                                    ASheet->Width() + ASheet->BleedRight(),
                                    ASheet->Height() + ASheet->BleedBottom()));
            box->SetAlphaColor(0xFFA0A0A0);
            box->SetInvalidContent(false);
            box->Update();
            ASheet->Layers()->Add(box);
        } catch (...) {
            // The box goes with its picture; the sheets done before keep their pattern.
            ASheet->Layers()->Extract(box);
            // The box is taken out of the layer list before it is deleted, so the sheet cannot
            // keep a pointer to a deleted box if Add had already stored it.
            AStore.DeleteObject(box);
            throw;
        }
        ASheet->RefreshThumbnail();
        AStore.Save(false);
        AStore.FreeResources();
    });
}

}  // namespace brv
