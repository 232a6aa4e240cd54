// skinpack: builds the program's skin from our own sources.
//
//   skinpack <description.json> <share-folder>
//
// writes <share-folder>/Brevane.dat (the nodes and resources of the description, pictures drawn by
// Artwork.cpp), skin/Resources/Glyphs.psd, Lisbox.bmp and AssistantSelectProductListBox.bmp, and
// Resources/Loading2.ani.
//
// The description: {"resources": [value...], "nodes": [node...]}; a node is {"name": text, "values":
// [value...], "children": [node...]}; a value is [id, type, data] with type "int", "text", "rtf", "bool",
// "color" ("#RRGGBB"), "bitmap" (a picture name of Artwork.cpp) or "unsupported".
#include "Artwork.h"

#include "platform/imagepack/IEBitmap.h"
#include "platform/imagepack/IEIO.h"
#include "skin/Skin.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

// Throws instead of returning, so a failed check anywhere below abandons the whole build and no
// caller has to test a result.
[[noreturn]] void Fail(const QString& AText) {
    throw brv::ESkinError(AText);
}

// Turns one JSON triple into a property: the type text picks both the data type tag and the
// setter. Build uses it for resources and Node for the values of a node.
std::unique_ptr<brv::TSkinProperty> Value(const QJsonValue& AValue) {
    const QJsonArray v = AValue.toArray();
    // Two elements are enough only for "unsupported", which carries no data: [7, "unsupported"]
    // passes, [7, "int"] fails. Anything that is not an array reads as an empty one and fails here
    // too.
    if (v.size() != 3 && !(v.size() == 2 && v[1].toString() == QLatin1String("unsupported"))) {
        Fail(QStringLiteral("a value is [id, type, data]"));
    }
    auto property = std::make_unique<brv::TSkinProperty>();
    property->SetID(uint16_t(v[0].toInt()));
    const QString type = v[1].toString();
    const QJsonValue data = v.size() > 2 ? v[2] : QJsonValue();
    if (type == QLatin1String("int")) {
        property->SetDataType(brv::sdtInteger);
        property->SetAsInteger(data.toInt());
    } else if (type == QLatin1String("text") || type == QLatin1String("rtf")) {
        property->SetDataType(type == QLatin1String("text") ? brv::sdtString : brv::sdtRTF);
        property->SetAsString(data.toString());
    } else if (type == QLatin1String("bool")) {
        property->SetDataType(brv::sdtBoolean);
        property->SetAsBoolean(data.toBool());
    } else if (type == QLatin1String("color")) {
        // QColor also parses colour names, so "red" is accepted as well as "#FF0000"; unparsable
        // text is stopped by the check below.
        const QColor colour(data.toString());
        if (!colour.isValid()) {
            Fail(QStringLiteral("not a colour: %1").arg(data.toString()));
        }
        property->SetDataType(brv::sdtColor);
        // Red goes in the lowest byte and blue in the third, the reverse of the written order:
        // "#FF8000" becomes 0x000080FF. Any alpha is dropped.
        property->SetAsColor(uint32_t(colour.red()) | uint32_t(colour.green()) << 8 | uint32_t(colour.blue()) << 16);
    } else if (type == QLatin1String("bitmap")) {
        const QImage picture = skinpack::Picture(data.toString());
        if (picture.isNull()) {
            Fail(QStringLiteral("no picture named %1").arg(data.toString()));
        }
        property->SetDataType(brv::sdtBitmap);
        // The pointer is to a local image that ends with this branch, so it is good only for the
        // duration of the call.
        property->SetAsBitMap(&picture);
    } else if (type == QLatin1String("unsupported")) {
        property->SetDataType(brv::sdtUnsupported);
    } else {
        Fail(QStringLiteral("unknown value type %1").arg(type));
    }
    return property;
}

// Builds a node and, by recursion, its whole subtree. Absent "values" or "children" read as empty
// arrays, so a leaf can leave them out.
std::unique_ptr<brv::TSkinControl> Node(const QJsonObject& ANode) {
    auto node = std::make_unique<brv::TSkinControl>();
    node->SetName(ANode.value(QStringLiteral("name")).toString());
    for (const QJsonValue& value : ANode.value(QStringLiteral("values")).toArray()) {
        auto property = Value(value);
        // Removing the ID first makes the last value win: with [5, "int", 1] and then [5, "int",
        // 2], the node keeps 2. The ID has to be read before the move on the next line empties the
        // pointer.
        node->Properties().DeleteID(property->ID());
        node->Properties().Add(std::move(property));
    }
    for (const QJsonValue& child : ANode.value(QStringLiteral("children")).toArray()) {
        node->Controls().Add(Node(child.toObject()));
    }
    return node;
}

void WriteFile(const QString& AFileName, const QByteArray& ABytes) {
    QDir().mkpath(QFileInfo(AFileName).path());
    QFile file(AFileName);
    // A write that takes fewer bytes than given counts as a failure, just like a file that won't
    // open.
    if (!file.open(QIODevice::WriteOnly) || file.write(ABytes) != ABytes.size()) {
        Fail(QStringLiteral("cannot write %1").arg(AFileName));
    }
}

void WriteImage(const QString& AFileName, const QImage& AImage, const char* AFormat) {
    QDir().mkpath(QFileInfo(AFileName).path());
    if (!AImage.save(AFileName, AFormat)) {
        Fail(QStringLiteral("cannot write %1").arg(AFileName));
    }
}

// The whole description is converted before the share folder is touched, so a bad value or a parse
// error leaves existing output as it was. A failure after that point can leave only some of the
// files written.
void Build(const QString& ADescription, const QString& AShare) {
    QFile file(ADescription);
    if (!file.open(QIODevice::ReadOnly)) {
        Fail(QStringLiteral("cannot read %1").arg(ADescription));
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (document.isNull()) {
        Fail(QStringLiteral("%1: %2").arg(ADescription, error.errorString()));
    }
    brv::TSkin skin;
    for (const QJsonValue& node : document.object().value(QStringLiteral("nodes")).toArray()) {
        skin.Items().Add(Node(node.toObject()));
    }
    for (const QJsonValue& value : document.object().value(QStringLiteral("resources")).toArray()) {
        // Unlike the values of a node, resources are added without first deleting an equal ID.
        skin.ResourceList().Add(Value(value));
    }
    QDir().mkpath(AShare);
    skin.SaveToFile(AShare + QStringLiteral("/Brevane.dat"));

    brv::TIEBitmap sheet;
    brv::ImageToIEBitmap(skinpack::GlyphSheet(), sheet);
    // The writer is given the address of the sheet, which is therefore filled first and declared
    // first, so that it outlives the writer.
    brv::TImageEnIO io(&sheet);
    // The PSD is saved directly, not through WriteFile or WriteImage, so its folder has to be made
    // here.
    QDir().mkpath(AShare + QStringLiteral("/skin/Resources"));
    io.SaveToFile(AShare + QStringLiteral("/skin/Resources/Glyphs.psd"), brv::ioPSD);
    WriteImage(AShare + QStringLiteral("/skin/Resources/Lisbox.bmp"), skinpack::ListBoxGlyphs(), "BMP");
    WriteImage(AShare + QStringLiteral("/skin/Resources/AssistantSelectProductListBox.bmp"),
               skinpack::ItemListTiles(), "BMP");
    WriteFile(AShare + QStringLiteral("/Resources/Loading2.ani"), skinpack::BusyAnimation());
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the application object, which picks its platform plugin when constructed;
    // "offscreen" lets the tool run on a machine with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The program name counts as the first argument, so three means exactly two paths.
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: skinpack <description.json> <share-folder>\n");
        return 2;
    }
    // Exit code 1 means the build failed and 2 means wrong usage, so a calling script can tell
    // them apart.
    try {
        Build(args[1], args[2]);
    } catch (const brv::Exception& e) {
        std::fprintf(stderr, "skinpack: %s\n", e.what());
        return 1;
    }
    return 0;
}
