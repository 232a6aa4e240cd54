// The fixtures of the editing dialogs: the image layer editor on each of its panels (with a drawn landscape
// as the photo), the colour-correction window, the shadow dialog, the three pickers, the text box editor and
// the one-button message.
#include "Fixtures.h"

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "dialogs/BackgroundAssistant.h"
#include "dialogs/CustomizeShadow.h"
#include "dialogs/SelectBackground.h"
#include "dialogs/EditColor.h"
#include "dialogs/EditTextBox.h"
#include "dialogs/ImageView.h"
#include "dialogs/LayerEditor.h"
#include "dialogs/SelectColor.h"
#include "dialogs/SelectFont.h"
#include "platform/richtext/RtfWriter.h"
#include "skin/YesMessage.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QTextCursor>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QFile>

namespace brv::shoot {

namespace {

// A landscape with a face whose eyes are red: sky, sun, hills, a lake.
std::unique_ptr<TIEBitmap> FixturePhoto(int AWidth, int AHeight) {
    // Every position is a share of the size asked for, so the scene keeps its layout at other
    // sizes. The layers are painted from back to front, and the order decides what covers what.
    QImage image(AWidth, AHeight, QImage::Format_RGB888);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient ends at 60 % of the height, and below that Qt goes on with its last colour. The
    // fill covers the whole image, which matters because a new QImage holds undefined pixels.
    QLinearGradient sky(0, 0, 0, AHeight * 0.6);
    sky.setColorAt(0, QColor(70, 130, 200));
    sky.setColorAt(1, QColor(200, 225, 245));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(255, 210, 80));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(AWidth * 0.78, AHeight * 0.2), AHeight * 0.09, AHeight * 0.09);
    QPainterPath hills;
    // For a height of 600 the ridge starts at y = 372. The path then runs down the right side and
    // along the bottom, so the fill takes everything below the ridge; the lake is painted over it
    // from y = 480.
    hills.moveTo(0, AHeight * 0.62);
    hills.cubicTo(AWidth * 0.25, AHeight * 0.45, AWidth * 0.45, AHeight * 0.7, AWidth * 0.7, AHeight * 0.52);
    hills.cubicTo(AWidth * 0.85, AHeight * 0.45, AWidth, AHeight * 0.55, AWidth, AHeight * 0.55);
    hills.lineTo(AWidth, AHeight);
    hills.lineTo(0, AHeight);
    painter.fillPath(hills, QColor(70, 140, 60));
    painter.fillRect(QRectF(0, AHeight * 0.8, AWidth, AHeight * 0.2), QColor(40, 90, 150));
    // The face.
    const QPointF face(AWidth * 0.3, AHeight * 0.55);
    // For 900 x 600 the face is centred on (270, 330) with radii of 84 and 108. The eyes lie 30
    // pixels to either side and 24 above the centre, each with a radius of 12.
    painter.setBrush(QColor(235, 190, 160));
    painter.drawEllipse(face, AHeight * 0.14, AHeight * 0.18);
    painter.setBrush(QColor(200, 20, 25));
    painter.drawEllipse(face + QPointF(-AHeight * 0.05, -AHeight * 0.04), AHeight * 0.02, AHeight * 0.02);
    painter.drawEllipse(face + QPointF(AHeight * 0.05, -AHeight * 0.04), AHeight * 0.02, AHeight * 0.02);
    // Painting has to be finished before the pixels are read below.
    painter.end();
    auto bitmap = std::make_unique<TIEBitmap>(AWidth, AHeight, ie24RGB);
    for (int y = 0; y < AHeight; ++y) {
        // QImage keeps this format as red, green, blue, while the bitmap receives blue first, so
        // bytes 0 and 2 change places. Both sides are addressed line by line because QImage pads
        // its lines to four bytes: a width of 901 takes 2704 bytes, not 2703.
        const uchar* in = image.constScanLine(y);
        uint8_t* out = bitmap->Scanline(y);
        for (int x = 0; x < AWidth; ++x) {
            out[3 * x] = in[3 * x + 2];
            out[3 * x + 1] = in[3 * x + 1];
            out[3 * x + 2] = in[3 * x];
        }
    }
    return bitmap;
}

// The editor owns its photo, which goes after the editor's threads.
class TLayerEditorFixture : public TLayerEditorDlg {
public:
    // At 900 x 600 the photo has the same 3 to 2 shape as the layer of 1500 x 1000 that
    // LayerEditor sets up, so it fills that layer without being cut or stretched.
    std::unique_ptr<TIEBitmap> Photo = FixturePhoto(900, 600);
};

// With AOnScreen the editor is shown as the program shows it, maximised; otherwise at 1024 x 768.
std::unique_ptr<QWidget> LayerEditor(int APanel,
                                     const std::function<void(TLayerEditorDlg&, TLayerEditorModel&)>& ASetUp = {},
                                     bool AOnScreen = false) {
    // Brings the editor to a state that can be pictured: the model is filled first, then the
    // window is shown, the panel chosen, the caller's changes applied, and finally the background
    // work is brought to rest.
    auto dialog = std::make_unique<TLayerEditorFixture>();
    TLayerEditorModel& editor = dialog->Editor();
    editor.SetLayerWidth(1500);
    editor.SetLayerHeight(1000);
    editor.SetRotation(0);
    // The model gets a bare pointer; the fixture's Photo member keeps the ownership.
    editor.SetBitmap(dialog->Photo.get());
    editor.SetBorderSizes(QStringLiteral("0,5,10,15,20,25,30,50"));
    editor.SetLogPixelsX(254);
    editor.SetBorderAlphaColor(0xFFFFFFFF);
    editor.SetBorder(0);
    if (AOnScreen) {
        // Set before show, so the window opens maximised. The other state bits are kept. The size
        // of this picture then follows the screen, unlike the fixed size of the other branch.
        dialog->setWindowState(dialog->windowState() | Qt::WindowMaximized);
    } else {
        dialog->resize(1024, 768);
    }
    dialog->show();
    // Lets the pending show and resize events through, so that the panel is chosen in a window
    // that already has its size.
    QApplication::processEvents();
    dialog->SetPanel(APanel);
    dialog->RefreshView();
    // An empty function tests as false, so fixtures without changes of their own pass nothing. The
    // changes come after SetPanel and after the defaults above, and therefore override them: the
    // border fixture replaces the white border colour, for instance.
    if (ASetUp) {
        ASetUp(*dialog, editor);
    }
    // The full-resolution effects are awaited, so that the picture does not depend on timing.
    editor.WaitForThreads();
    // Stopped once the threads are done, so that no later tick alters the view before the picture
    // is taken. The refresh that follows draws the finished results, and the events are processed
    // so that the repaint happens.
    dialog->Timer().stop();
    dialog->RefreshView();
    QApplication::processEvents();
    return dialog;
}

// Works on a copy of the current effects, so the fields that AChange leaves alone keep their
// values. The model itself is untouched until the caller passes the result to SetEffects.
TEffectParams With(const TLayerEditorModel& AEditor, const std::function<void(TEffectParams&)>& AChange) {
    TEffectParams params = AEditor.Effects();
    AChange(params);
    return params;
}

// The colour window corrects a box of its own.
class TEditColorFixture : public TEditColorDlg {
public:
    // Box is created by its member initialiser, before this body runs. It is filled in completely
    // before SetLayer, so the window receives the corrections already in place. The photo of 30 x
    // 20 has the shape of the box of 300 x 200.
    TEditColorFixture() {
        Box->SetBoundRect(TRect(0, 0, 300, 200));
        auto* photo = new TLayerImage();
        photo->Allocate(30, 20, ie24RGB);
        Box->SetFrame(photo);
        Box->SetRed(24);
        Box->SetGreen(-6);
        Box->SetBlue(-18);
        Box->SetContrast(5);
        SetLayer(Box);
    }
    ~TEditColorFixture() override {
        // The base window is destroyed after this body and would otherwise still hold the box that
        // the next line frees.
        SetLayer(nullptr);
        TAlbumObject::Free(Box);
    }
    // Created without a storage as owner, so the destructor has to free it.
    TFrameBox* Box = TAlbumObject::Create<TFrameBox>(nullptr);
};

class TShadowFixture : public TCustomizeShadowDlg {
public:
    // The shadow gets its values and is attached to the layer before SetLayer, so the dialog finds
    // a finished shadow when it receives the layer.
    TShadowFixture() {
        auto* shadow = TAlbumObject::Create<TLayerShadow>(nullptr);
        shadow->SetAngle(135);
        shadow->SetDistance(40);
        shadow->SetRadius(25);
        shadow->SetTransparency(153);
        shadow->SetAlphaColor(0xFF333333);
        Layer->SetShadow(shadow);
        SetLayer(Layer);
    }
    ~TShadowFixture() override { TAlbumObject::Free(Layer); }
    TLayer* Layer = TAlbumObject::Create<TLayer>(nullptr);
};

class TTextBoxFixture : public TEditTextBoxDlg {
public:
    // The text is composed in a temporary Qt document and turned into RTF, the form in which the
    // box is given its data. The document may vanish at the end of the constructor because the box
    // gets only the converted text.
    TTextBoxFixture() {
        Box->SetBoundRect(TRect(0, 0, 1400, 500));
        Box->SetMarginLeft(30);
        Box->SetMarginTop(30);
        Box->SetMarginRight(30);
        Box->SetMarginBottom(30);
        QTextDocument document;
        QTextCursor cursor(&document);
        QTextCharFormat title;
        title.setFontFamilies({QStringLiteral("Liberation Sans")});
        title.setFontPointSize(20);
        title.setFontWeight(QFont::Bold);
        title.setForeground(QColor(30, 60, 120));
        cursor.insertText(QStringLiteral("Vacaciones en la sierra"), title);
        // Starts a second paragraph. The text after it is inserted with a format of its own, so
        // the title's bold face, size and colour do not carry over.
        cursor.insertBlock();
        QTextCharFormat body;
        body.setFontFamilies({QStringLiteral("Liberation Sans")});
        body.setFontPointSize(12);
        cursor.insertText(QStringLiteral("Agosto de 2025, con toda la familia."), body);
        Box->SetData(WriteRtf(document));
        SetLayer(Box);
    }
    ~TTextBoxFixture() override { TAlbumObject::Free(Box); }
    TRTFBox* Box = TAlbumObject::Create<TRTFBox>(nullptr);
};

// Takes over a window, shows it and lets its first events run, so that the layout is done when the
// picture is taken. The result is a plain QWidget pointer, so anything that needs the concrete
// type must be called before this.
template <class TForm>
std::unique_ptr<QWidget> Shown(std::unique_ptr<TForm> AForm) {
    AForm->show();
    QApplication::processEvents();
    return AForm;
}

// The background assistant on a sheet of 3000 x 2000 with a list file of its own: two colours, and entries
// whose files are not installed, so that the preview shows the base colour.
class TBackgroundAssistantFixture : public TBackgroundAssistantDlg {
public:
    TBackgroundAssistantFixture() {
        const QString list = FDir.filePath(QStringLiteral("fondos.xml"));
        // The list is written and closed before SetListFile is called, since bytes still in the
        // buffer would be absent from the file. It gives one colour as a hexadecimal number and
        // the other by name, so both notations are used.
        QFile file(list);
        file.open(QIODevice::WriteOnly);
        file.write("<?xml version=\"1.0\"?><Lists><Backgrounds><Item Name=\"Flores\" File=\"flores.jpg\"/>"
                   "<Item File=\"rayas.png\" Type=\"Brush\"/></Backgrounds><Textures><Item File=\"lino.png\"/>"
                   "</Textures><Backs><Item File=\"lomo.png\"/></Backs><Colors><Item Value=\"$00E0F0FF\"/>"
                   "<Item Value=\"clWhite\"/></Colors></Lists>");
        file.close();
        FStore = std::make_unique<TCustomAlbumStorage>(FDir.filePath(QStringLiteral("hoja.Qrv")));
        FStore->Album()->SetPixelsPerInch(254);
        TSheet* sheet = TAlbumObject::Create<TSheet>(FStore.get());
        FStore->Album()->Sheets()->Add(sheet);
        sheet->SetWidth(3000);
        sheet->SetHeight(2000);
        SetSheet(sheet);
        SetListFile(list);
        // Answers every file name with an empty path, so the preview does not depend on which
        // backgrounds the machine happens to have.
        ResolveFile = [](const QString&) { return QString(); };
    }

private:
    // Declared before FStore, and so destroyed after it: the folder outlives the store whose path
    // lies inside it.
    QTemporaryDir FDir;
    std::unique_ptr<TCustomAlbumStorage> FStore;
};

// The chooser on its gradient panel, with no catalogue backgrounds.
std::unique_ptr<QWidget> SelectBackground() {
    TBackgroundCatalog catalog;
    // The catalogue is asked for its entries through this function; an empty list keeps the
    // picture independent of installed content.
    catalog.Members = [](TNode*) { return std::vector<TCustomEntity*>(); };
    auto dialog = std::make_unique<TSelectBackgroundDlg>(nullptr, catalog);
    // The dialog is returned without being shown; the registration below passes it through Shown.
    // The gradient runs from position 0 to 100 between two opaque colours, with FF as their alpha
    // byte.
    dialog->SetBackgroundKind(3);
    dialog->SetGradientColors({{0, 0xFF1F4E8C}, {100, 0xFFF2E6C9}});
    return dialog;
}

// Only functions are stored here; each window is built when its fixture is asked for. The changes
// handed to LayerEditor receive both the dialog and its model, because some settings are reached
// through a control and others through the model.
[[maybe_unused]] const bool registered = [] {
    using P = TLayerEditorModel;
    RegisterFixture(QStringLiteral("layer-editor-color"), [] {
        return LayerEditor(P::lpColor, [](TLayerEditorDlg&, TLayerEditorModel& e) {
            e.SetColors({20, 4, -10, 6, 3, false, false});
        });
    });
    RegisterFixture(QStringLiteral("layer-editor-screen"), [] { return LayerEditor(P::lpColor, {}, true); });
    RegisterFixture(QStringLiteral("layer-editor-redeyes-screen"),
                    [] { return LayerEditor(P::lpRedEyes, {}, true); });
    RegisterFixture(QStringLiteral("layer-editor-border"), [] {
        return LayerEditor(P::lpBorder, [](TLayerEditorDlg& d, TLayerEditorModel& e) {
            e.SetBorderAlphaColor(0xFF800000);
            // Rows count from 0, so with the widths in the order LayerEditor gives them (0, 5, 10,
            // 15, 20, 25, 30, 50) row 6 is 30.
            d.BorderWidthLst()->setCurrentRow(6);
        });
    });
    RegisterFixture(QStringLiteral("layer-editor-rotation"), [] {
        return LayerEditor(P::lpRotation, [](TLayerEditorDlg&, TLayerEditorModel& e) { e.SetFrameRotation(12); });
    });
    RegisterFixture(QStringLiteral("layer-editor-trim"), [] {
        // The rectangle runs from (120, 60) to (720, 460), which is 600 x 400: inside the photo
        // and again 3 to 2.
        return LayerEditor(P::lpTrim, [](TLayerEditorDlg&, TLayerEditorModel& e) { e.SetTrim(TRect(120, 60, 720, 460)); });
    });
    RegisterFixture(QStringLiteral("layer-editor-redeyes"), [] { return LayerEditor(P::lpRedEyes); });
    RegisterFixture(QStringLiteral("layer-editor-effects"), [] { return LayerEditor(P::lpEffects); });
    RegisterFixture(QStringLiteral("layer-editor-blur"), [] {
        return LayerEditor(P::lpBlur, [](TLayerEditorDlg&, TLayerEditorModel& e) {
            e.SetEffects(With(e, [](TEffectParams& p) {
                p.Blur = true;
                p.BlurRadius = 6;
            }));
        });
    });
    RegisterFixture(QStringLiteral("layer-editor-morphing"), [] {
        return LayerEditor(P::lpMorphing, [](TLayerEditorDlg&, TLayerEditorModel& e) {
            e.SetEffects(With(e, [](TEffectParams& p) {
                p.Morphing = true;
                p.MorphType = 0;
                p.MorphSize = 9;
            }));
        });
    });
    RegisterFixture(QStringLiteral("layer-editor-bumpmap"), [] {
        return LayerEditor(P::lpBumpMap, [](TLayerEditorDlg&, TLayerEditorModel& e) {
            e.SetEffects(With(e, [](TEffectParams& p) {
                p.BumpMap = true;
                p.Pcf = 40;
                p.LightColor = TRGB{200, 240, 255};
            }));
        });
    });
    RegisterFixture(QStringLiteral("layer-editor-popart"), [] {
        return LayerEditor(P::lpPopArt, [](TLayerEditorDlg&, TLayerEditorModel& e) {
            e.SetEffects(With(e, [](TEffectParams& p) { p.PopArt = true; }));
        });
    });
    RegisterFixture(QStringLiteral("edit-color"), [] { return Shown(std::make_unique<TEditColorFixture>()); });
    RegisterFixture(QStringLiteral("customize-shadow"), [] { return Shown(std::make_unique<TShadowFixture>()); });
    RegisterFixture(QStringLiteral("select-color"), [] {
        auto picker = std::make_unique<TSelectColorDlg>();
        picker->SetAlphaColor(0xFF2F6FED);
        return Shown(std::move(picker));
    });
    RegisterFixture(QStringLiteral("select-font"), [] {
        auto picker = std::make_unique<TSelectFontDlg>();
        picker->SetFontName(QStringLiteral("DejaVu Sans"));
        return Shown(std::move(picker));
    });
    RegisterFixture(QStringLiteral("select-font-size"), [] {
        auto picker = std::make_unique<TSelectFontSizeDlg>();
        picker->SetFontSize(14);
        return Shown(std::move(picker));
    });
    RegisterFixture(QStringLiteral("edit-text-box"), [] { return Shown(std::make_unique<TTextBoxFixture>()); });
    // SelectBackground returns a QWidget pointer already, so Shown works here with QWidget as its
    // form type.
    RegisterFixture(QStringLiteral("select-background"), [] { return Shown(SelectBackground()); });
    RegisterFixture(QStringLiteral("background-assistant"),
                    [] { return Shown(std::make_unique<TBackgroundAssistantFixture>()); });
    RegisterFixture(QStringLiteral("yes-message"), [] {
        auto dialog = std::make_unique<TYesMessageDlg>();
        dialog->SetText(QStringLiteral("No se pudo abrir el archivo: el tipo de archivo no es válido."));
        return Shown(std::move(dialog));
    });
    RegisterFixture(QStringLiteral("yes-message-long"), [] {
        auto dialog = std::make_unique<TYesMessageDlg>();
        QString text;
        // Twelve copies of one sentence give a text far longer than that of yes-message, so the
        // picture shows how the dialog copes with many lines.
        for (int i = 0; i < 12; ++i) {
            text += QStringLiteral("Las miniaturas de las fotos aún se están preparando. ");
        }
        dialog->SetText(text);
        return Shown(std::move(dialog));
    });
    return true;
}();

}  // namespace

}  // namespace brv::shoot
