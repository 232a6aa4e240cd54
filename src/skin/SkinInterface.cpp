/*
 * Dresses widgets with the values of a skin pack and manages the one global skin. Load walks the
 * widget's class chain; each class with a matching node goes to ApplyNode, which sets the node's
 * own values through ApplyProperty and then recurses into child nodes, so a child's values come
 * after its parent's. ApplyProperty turns numeric IDs into Qt calls, and the same ID can mean
 * different things for an object, its font or its margins. InitializeSkin must run before forms
 * are built if they are to be skinned, and FinalizeSkin undoes it.
 */
#include "skin/SkinInterface.h"

#include "core/Debug.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "platform/skinforms/SkinStyleSheet.h"
#include "rtl/SysUtils.h"
#include "skin/QelPanels.h"
#include "skin/QelStringGrid.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QListWidget>
#include <QTableWidget>
#include <QAction>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <optional>

namespace brv {

// Owned by InitializeSkin and FinalizeSkin. Forms can be built while it is null, so users test it
// first.
TSkinInterface* SkinInterface = nullptr;

namespace {

// The class name without namespace, or empty for classes that are not the program's (Qt's own end the
// chain, as the plain form and frame classes do).
QString ProgramClassName(const QMetaObject* AClass) {
    const QString name = QString::fromLatin1(AClass->className());
    // Cutting after the last colon drops nested namespaces too: "brv::TSkinForm" gives
    // "TSkinForm". The empty result for other classes is what ends the recursion in
    // ApplyClassChain.
    return name.startsWith(QLatin1String("brv::")) ? name.mid(name.lastIndexOf(QLatin1Char(':')) + 1) : QString();
}

void Problem(const QString& AText) {
    WriteLog(QStringLiteral("Skin: ") + AText, 2);
}

QString Describe(const QObject* AObject) {
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(AObject->metaObject()->className()), AObject->objectName());
}

// A height of 0 leaves the font as it was.
void SetFontHeight(QFont& AFont, int AHeight) {
    // Negative: the character height in pixels; positive: the cell height, leading included.
    if (AHeight < 0) {
        AFont.setPixelSize(-AHeight);
    } else if (AHeight > 0) {
        QFont probe(AFont);
        // Qt cannot set a cell height directly, so the font is measured at 100 pixels and scaled.
        // If it measures 125 there, a wanted height of 25 gives 25 * 100 / 125 = 20 pixels. The
        // lower bound of 1 is needed because Qt rejects a pixel size of 0.
        probe.setPixelSize(100);
        const QFontMetrics metrics(probe);
        AFont.setPixelSize(std::max(1, int(std::lround(AHeight * 100.0 / metrics.height()))));
    }
}

// The item collections of Qt's list controls, as skin nodes reach them: the columns of a table ("Columns")
// and the items of a list or combo box ("Items"). Apply sets one value of an item.
struct TCollection {
    // The three functions hold a plain pointer to the control, so a collection must not outlive
    // it. ApplyNode uses it at once and drops it.
    std::function<int()> Count;
    std::function<QString(int)> DisplayName;
    std::function<void(int, TSkinProperty&)> Apply;
};

// Control type and collection name must both match. An empty result sends ApplyNode on to its Font
// and Margins tests.
std::optional<TCollection> CollectionOf(QObject* AObject, const QString& AName) {
    if (auto* table = qobject_cast<QTableWidget*>(AObject); table && SameText(AName, QStringLiteral("Columns"))) {
        return TCollection{[table] { return table->columnCount(); },
                           [table](int i) {
                               // A column without a header item has an empty display name, so it
                               // can be reached by index but not by a caption.
                               QTableWidgetItem* header = table->horizontalHeaderItem(i);
                               return header != nullptr ? header->text() : QString();
                           },
                           [table](int i, TSkinProperty& p) {
                               if (p.ID() == 8) {
                                   // QTableWidget has no header item for a column until one is
                                   // set, so the first caption creates it. The table then owns the
                                   // item.
                                   if (table->horizontalHeaderItem(i) == nullptr) {
                                       table->setHorizontalHeaderItem(i, new QTableWidgetItem());
                                   }
                                   table->horizontalHeaderItem(i)->setText(p.AsString());
                               } else if (p.ID() == 4) {
                                   table->setColumnWidth(i, p.AsInteger());
                               }
                           }};
    }
    if (auto* list = qobject_cast<QListWidget*>(AObject); list && SameText(AName, QStringLiteral("Items"))) {
        return TCollection{[list] { return list->count(); }, [list](int i) { return list->item(i)->text(); },
                           [list](int i, TSkinProperty& p) {
                               if (p.ID() == 8 || p.ID() == 9) {
                                   list->item(i)->setText(p.AsString());
                               }
                           }};
    }
    if (auto* combo = qobject_cast<QComboBox*>(AObject); combo && SameText(AName, QStringLiteral("Items"))) {
        return TCollection{[combo] { return combo->count(); }, [combo](int i) { return combo->itemText(i); },
                           [combo](int i, TSkinProperty& p) {
                               if (p.ID() == 8 || p.ID() == 9) {
                                   combo->setItemText(i, p.AsString());
                               }
                           }};
    }
    return std::nullopt;
}

// A collection node: its child nodes name items by index or by display name and give them their values
// (their own child nodes are not applied).
void ApplyCollection(const TSkinControl& ANode, const TCollection& ACollection, const QObject* AOwner) {
    // Without this exit, each numbered child node would be logged as out of range for a list that
    // has no items yet.
    if (ACollection.Count() == 0) {
        return;
    }
    for (const auto& child : ANode.Controls()) {
        const QString name = child->Name();
        bool isNumber = false;
        // A name that parses as a number is taken as an index, even if an item displays that same
        // number. Other names are compared with the display names, where the first match wins and
        // no match is passed over without a log entry. A negative number parses as well and is
        // caught by the range check below.
        int index = name.toInt(&isNumber);
        if (!isNumber) {
            index = -1;
            for (int i = 0; i < ACollection.Count(); ++i) {
                if (ACollection.DisplayName(i).compare(name, Qt::CaseInsensitive) == 0) {
                    index = i;
                    break;
                }
            }
            if (index < 0) {
                continue;
            }
        }
        if (index < 0 || index >= ACollection.Count()) {
            Problem(QStringLiteral("%1: item %2 of \"%3\" is out of range").arg(Describe(AOwner), name, ANode.Name()));
            continue;
        }
        for (const auto& property : child->Properties()) {
            if (property->ID() != 1) {
                ACollection.Apply(index, *property);
            }
        }
    }
}

}  // namespace

QColor SkinColorToQColor(uint32_t AColor) {
    // Red sits in the lowest byte, the reverse of Qt's usual RGB order: a resolved 0x00FF8000
    // becomes red 0, green 128, blue 255.
    const TColor c = ResolveColor(AColor);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// What a node applies to: an object, or the font or margins of a widget.
struct TSkinInterface::TTarget {
    // For tkFont and tkMargins, Object still holds the widget that owns the font or margins.
    // ApplyProperty relies on this and uses the widget without a null test in its font and margins
    // branches.
    enum TKind { tkObject, tkFont, tkMargins };
    QObject* Object = nullptr;
    TKind Kind = tkObject;
};

TSkinInterface::TSkinInterface(const QString& AFileName, bool AMemoryOptimize)
    : FSkin(std::make_unique<TSkin>()), FFileName(AFileName), FMemoryOptimize(AMemoryOptimize) {
    // The mode is handed over before the file is read, so it is already set during loading. If
    // loading throws, the constructor fails and the skin is released with it.
    FSkin->SetMemoryOptimize(AMemoryOptimize);
    if (QFileInfo::exists(AFileName)) {
        FSkin->LoadFromFile(AFileName);
    }
}

TSkinInterface::~TSkinInterface() = default;

void TSkinInterface::SetExpandResourceString(TExpandResourceStringProc AProc) {
    FExpandResourceString = AProc;
    // This hook is set through a free function and is not tied to this object, which is why
    // FinalizeSkin has to reset it separately.
    SetSkinExpandResourceString(AProc);
}

TSkinProperty* TSkinInterface::LoadResource(int AIndex) const {
    return FSkin->ResourceList().Items(AIndex);
}

TSkinProperty* TSkinInterface::LoadResourceByID(int AID) const {
    return FSkin ? FSkin->ResourceList().ItemsID(AID) : nullptr;
}

void TSkinInterface::Load(QWidget* AControl) {
    if (!FSkin) {
        return;
    }
    // A plain QFrame passes this test but receives nothing, because its class chain holds no class
    // of the program.
    Assert(AControl != nullptr && (AControl->isWindow() || qobject_cast<QFrame*>(AControl) != nullptr ||
                                   !ProgramClassName(AControl->metaObject()).isEmpty()),
           QStringLiteral("TSkinInterface.Load: not a form or frame"));
    ApplyClassChain(AControl, AControl->metaObject());
}

// Stops at the first class outside the program. For a TSkinForm, the call for QDialog returns at
// once and then the node "SkinForm" is looked up.
void TSkinInterface::ApplyClassChain(QWidget* AControl, const QMetaObject* AClass) {
    const QString name = ProgramClassName(AClass);
    if (name.isEmpty()) {
        return;
    }
    // Recursing before applying is what puts base class values first. Moving this call below the
    // loop would let a base class overwrite its derived form.
    ApplyClassChain(AControl, AClass->superClass());
    const QString nodeName = name.mid(1);
    for (const auto& node : FSkin->Items()) {
        if (SameText(node->Name(), nodeName)) {
            ApplyNode(*node, TTarget{AControl});
            // Only the first node of that name counts. A class without a node is simply skipped,
            // as its base classes have already been applied.
            return;
        }
    }
}

// Applies the values in node order, then the children. Each value has its own try block, so one
// that raises an Exception is logged and the next still applies.
void TSkinInterface::ApplyNode(const TSkinControl& ANode, const TTarget& ATarget) {
    for (const auto& property : ANode.Properties()) {
        const bool bitmap = property->DataType() == sdtBitmap;
        try {
            // With memory optimisation on, a bitmap is loaded just before its use and released
            // right after. The release stands behind the catch, so it also happens when applying
            // the value failed.
            if (FMemoryOptimize && bitmap) {
                property->LoadResources();
            }
            ApplyProperty(*property, ATarget);
        } catch (const Exception& e) {
            Problem(QStringLiteral("%1, ID=%2: %3").arg(Describe(ATarget.Object)).arg(property->ID()).arg(e.Message()));
        }
        if (FMemoryOptimize && bitmap) {
            property->FreeResources();
        }
    }
    // Font and margins are leaves: child nodes below them are reported once and not followed.
    if (ATarget.Kind != TTarget::tkObject) {
        if (ANode.Controls().Count() > 0) {
            Problem(QStringLiteral("the font or margins of %1 have no sub-objects").arg(Describe(ATarget.Object)));
        }
        return;
    }
    for (const auto& child : ANode.Controls()) {
        const QString name = child->Name();
        QObject* found = nullptr;
        // A direct child control first, then any object below it.
        if (auto* widget = qobject_cast<QWidget*>(ATarget.Object)) {
            for (QObject* c : widget->children()) {
                // Direct child widgets come first so that an action or a deeper object of the same
                // name cannot take the node from a control lying on the form itself.
                if (c->isWidgetType() && SameText(c->objectName(), name)) {
                    found = c;
                    break;
                }
            }
        }
        if (found == nullptr) {
            for (QObject* c : ATarget.Object->findChildren<QObject*>()) {
                if (SameText(c->objectName(), name)) {
                    found = c;
                    break;
                }
            }
        }
        // Real objects win over collections and sub-objects: a child object named "Font" gets the
        // node, and the widget's own font is then not reached by that name.
        if (found != nullptr) {
            ApplyNode(*child, TTarget{found});
        } else if (const std::optional<TCollection> collection = CollectionOf(ATarget.Object, name)) {
            ApplyCollection(*child, *collection, ATarget.Object);
        } else if (qobject_cast<QWidget*>(ATarget.Object) != nullptr && SameText(name, QStringLiteral("Font"))) {
            ApplyNode(*child, TTarget{ATarget.Object, TTarget::tkFont});
        } else if (qobject_cast<QWidget*>(ATarget.Object) != nullptr && SameText(name, QStringLiteral("Margins"))) {
            ApplyNode(*child, TTarget{ATarget.Object, TTarget::tkMargins});
        } else {
            Problem(QStringLiteral("%1 has nothing named \"%2\"").arg(Describe(ATarget.Object), name));
        }
    }
}

// The kind of target is settled before the ID is read. ID 5, for example, is a character height
// for a font but a widget height for an object, and 19 is the text colour for a font but the
// background for an object.
void TSkinInterface::ApplyProperty(TSkinProperty& AProperty, const TTarget& ATarget) {
    QObject* object = ATarget.Object;
    auto* widget = qobject_cast<QWidget*>(object);
    const int id = AProperty.ID();
    // Works on a copy, since a changed QFont has no effect until setFont hands it back. Both
    // helpers use the widget unchecked, so callers in the object switch test it first.
    auto fontChange = [&](auto AChange) {
        QFont font = widget->font();
        AChange(font);
        widget->setFont(font);
    };
    // Three roles are set because Qt draws labels with WindowText, buttons with ButtonText and
    // entry fields with Text.
    auto setForeground = [&](const QColor& AColor) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, AColor);
        palette.setColor(QPalette::ButtonText, AColor);
        palette.setColor(QPalette::Text, AColor);
        widget->setPalette(palette);
    };

    if (ATarget.Kind == TTarget::tkFont) {
        switch (id) {
            case 5:
            case 10:
                fontChange([&](QFont& f) { SetFontHeight(f, AProperty.AsInteger()); });
                break;
            case 11:
                fontChange([&](QFont& f) { f.setFamily(AProperty.AsString()); });
                break;
            case 18:
                // Qt rejects point sizes of 0 or less, so 1 is the floor.
                fontChange([&](QFont& f) { f.setPointSize(std::max(1, AProperty.AsInteger())); });
                break;
            case 12:
            case 19:
                setForeground(SkinColorToQColor(AProperty.AsColor()));
                break;
            default:
                break;
        }
        return;
    }
    if (ATarget.Kind == TTarget::tkMargins) {
        // Starts from the current margins, so setting the left one keeps the other three.
        QMargins margins = widget->contentsMargins();
        if (id == 2) {
            margins.setLeft(AProperty.AsInteger());
        } else if (id == 3) {
            margins.setTop(AProperty.AsInteger());
        }
        widget->setContentsMargins(margins);
        return;
    }

    // setProperty on an undeclared name would quietly create a dynamic property and change nothing
    // visible. Throwing instead makes the mismatch known.
    auto needProperty = [&](const char* AName) {
        if (object->metaObject()->indexOfProperty(AName) < 0) {
            throw ESkinError(QStringLiteral("Property %1 does not exist").arg(QLatin1String(AName)));
        }
    };
    switch (id) {
        case 2:
            // Position and size arrive as separate values, so each one keeps the other half as it
            // is and their order in the node does not matter.
            if (widget) widget->move(AProperty.AsInteger(), widget->y());
            break;
        case 3:
            if (widget) widget->move(widget->x(), AProperty.AsInteger());
            break;
        case 4:
            if (widget) widget->resize(AProperty.AsInteger(), widget->height());
            break;
        case 5:
            if (widget) widget->resize(widget->width(), AProperty.AsInteger());
            break;
        case 6:
            needProperty("enabled");
            object->setProperty("enabled", AProperty.AsBoolean());
            break;
        case 7:
            // Windows are left out, since setting one visible here would open the form while it is
            // still being skinned.
            if (widget && !widget->isWindow()) {
                widget->setVisible(AProperty.AsBoolean());
            } else if (auto* action = qobject_cast<QAction*>(object)) {
                action->setVisible(AProperty.AsBoolean());
            }
            break;
        case 8: {
            const QString text = AProperty.AsString();
            // The type decides where a caption goes. An object that matches none of these kinds
            // ignores it.
            if (auto* label = qobject_cast<QLabel*>(object)) {
                label->setText(text);
            } else if (auto* button = qobject_cast<QAbstractButton*>(object)) {
                button->setText(text);
            } else if (auto* group = qobject_cast<QGroupBox*>(object)) {
                group->setTitle(text);
            } else if (widget && widget->isWindow()) {
                widget->setWindowTitle(text);
            } else if (auto* action = qobject_cast<QAction*>(object)) {
                action->setText(text);
            }
            break;
        }
        case 9:
            // Covers single-line fields through "text" and multi-line ones through "plainText".
            // Objects with neither are passed over.
            if (object->metaObject()->indexOfProperty("text") >= 0) {
                object->setProperty("text", AProperty.AsString());
            } else if (object->metaObject()->indexOfProperty("plainText") >= 0) {
                object->setProperty("plainText", AProperty.AsString());
            }
            break;
        case 10:
            if (widget) fontChange([&](QFont& f) { SetFontHeight(f, AProperty.AsInteger()); });
            break;
        case 11:
            if (widget) fontChange([&](QFont& f) { f.setFamily(AProperty.AsString()); });
            break;
        case 12:
            if (widget) setForeground(SkinColorToQColor(AProperty.AsColor()));
            break;
        case 13:
            if (widget) widget->setToolTip(AProperty.AsString());
            break;
        case 15: {
            needProperty("readOnly");
            const QString text = AProperty.AsString();
            bool value = false;
            // Read as text and converted here, so an unreadable value throws and the property
            // keeps its former state.
            if (!TryStrToBool(text, value)) {
                throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
            }
            object->setProperty("readOnly", value);
            break;
        }
        case 16:
            // A grid takes the picture and stops here. Other objects fall through to the panel
            // test, so 16 and 200 mean the same for a panel.
            if (auto* grid = qobject_cast<TQelStringGrid*>(object)) {
                if (const QImage* bitmap = AProperty.AsBitMap()) {
                    grid->SetBitmap(*bitmap);
                }
                break;
            }
            [[fallthrough]];
        case 200:
            if (auto* panel = qobject_cast<TQelPanel*>(object)) {
                if (const QImage* bitmap = AProperty.AsBitMap()) {
                    panel->SetBitmap(*bitmap);
                }
            }
            break;
        case 17:
            // No needProperty here: an object that does not declare the name gets a dynamic
            // property, which other code can read back with property(). The same holds for
            // NumGlyphs and HelpContext below.
            object->setProperty("Tag", AProperty.AsInteger());
            break;
        case 18:
            if (widget) fontChange([&](QFont& f) { f.setPointSize(std::max(1, AProperty.AsInteger())); });
            break;
        case 19:
            if (widget) {
                QPalette palette = widget->palette();
                palette.setColor(QPalette::Window, SkinColorToQColor(AProperty.AsColor()));
                widget->setPalette(palette);
                // A child widget does not paint its Window colour by default, so without this the
                // new colour would usually not show.
                widget->setAutoFillBackground(true);
            }
            break;
        case 25:
        case 258:
            if (auto* label = qobject_cast<QLabel*>(object)) {
                QImage* bitmap = AProperty.AsBitMap();
                // A missing or null bitmap clears the label's picture, whereas a button under ID
                // 90 keeps the icon it has.
                label->setPixmap(bitmap != nullptr && !bitmap->isNull() ? QPixmap::fromImage(*bitmap) : QPixmap());
            }
            break;
        case 90:
            if (auto* button = qobject_cast<QAbstractButton*>(object)) {
                QImage* bitmap = AProperty.AsBitMap();
                if (bitmap != nullptr && !bitmap->isNull()) {
                    button->setIcon(QIcon(QPixmap::fromImage(*bitmap)));
                    // Without this, the icon would be drawn at the style's default size and a
                    // larger bitmap would be shrunk.
                    button->setIconSize(bitmap->size());
                }
            }
            break;
        case 91:
            object->setProperty("NumGlyphs", AProperty.AsInteger());
            break;
        case 100:
            object->setProperty("HelpContext", AProperty.AsInteger());
            break;
        case 250:
            if (widget) widget->resize(AProperty.AsInteger(), widget->height());
            break;
        case 251:
            if (widget) widget->resize(widget->width(), AProperty.AsInteger());
            break;
        // Unknown IDs are ignored without a log entry.
        default:
            break;
    }
}

bool InitializeSkin(const QString& AInstallFolder) {
    // Frees an earlier skin, so a repeated call does not leak it, and leaves SkinInterface null
    // should the constructor below throw.
    FinalizeSkin();
    DebugDlgLoadSkin = [](QWidget* AForm) {
        if (SkinInterface != nullptr) {
            SkinInterface->Load(AForm);
        }
    };
    const QString fileName = AInstallFolder + QStringLiteral("/Brevane.dat");
    try {
        SkinInterface = new TSkinInterface(fileName, false);
    } catch (const Exception& e) {
        // The whole pack is refused: a half-read skin would leave forms half dressed.
        const QString text =
            QStringLiteral("El archivo de skin \"%1\" no es válido (%2). Se usará el aspecto estándar.").arg(fileName, e.Message());
        WriteLog(text, 3);
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        // The throw came before the assignment, so nothing is left to free. An empty skin takes
        // the place of the refused one, which keeps SkinInterface usable while Load finds no nodes
        // to apply. Returning here also skips the style sheet.
        SkinInterface = new TSkinInterface(QString(), false);
        SkinInterface->SetExpandResourceString(&ExpandResourceString);
        return false;
    }
    SkinInterface->SetExpandResourceString(&ExpandResourceString);
    try {
        // A failing style sheet is only logged. The result still tells of the skin pack alone, so
        // it stays true.
        ApplyStyleSheet(AInstallFolder + QStringLiteral("/skin/Brevane.qss"));
    } catch (const Exception& e) {
        WriteLog(QStringLiteral("Skin: ") + e.Message(), 3);
    }
    return true;
}

// May be called without a prior InitializeSkin, since deleting a null pointer does nothing.
// Resetting the pointer makes a second call harmless and lets forms built later skip their skin.
void FinalizeSkin() {
    DebugDlgLoadSkin = nullptr;
    delete SkinInterface;
    SkinInterface = nullptr;
    SetSkinExpandResourceString(nullptr);
}

}  // namespace brv
