/*
 * Keeps a gradient's stops in order and reports edits to the owner of the list. A changed stop
 * calls its list, and the list calls the owner's callback if one was given, so edits to either end
 * in the same notification. Loading from XML parses the document and gathers its stop elements
 * first, then empties the list and feeds them through the insertion that orders stops and merges
 * equal positions.
 */
#include "album/Album.Layers.Gradient.Types.h"

#include <QFile>

#include <pugixml.hpp>

#include <cstring>

#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace brv {

void TGradientColorItem::SetPosition(int AValue) {
    if (FPosition != AValue) {
        FPosition = AValue;
        if (FOwner != nullptr) {
            FOwner->Invalidate();
        }
    }
}

void TGradientColorItem::SetAlphaColor(TAlphaColor AValue) {
    if (FAlphaColor != AValue) {
        FAlphaColor = AValue;
        if (FOwner != nullptr) {
            FOwner->Invalidate();
        }
    }
}

// The scan stops at the first position not below APosition. With stops at 0 and 100, adding 50
// inserts at index 1, while adding 100 recolours index 1 and creates nothing.
int TGradientColorList::Add(int APosition, TAlphaColor AValue) {
    size_t index = 0;
    while (index < FItems.size() && FItems[index]->Position() < APosition) {
        ++index;
    }
    if (index < FItems.size() && FItems[index]->Position() == APosition) {
        FItems[index]->SetAlphaColor(AValue);
        return static_cast<int>(index);
    }
    auto item = std::make_unique<TGradientColorItem>(this);
    item->SetPosition(APosition);
    item->SetAlphaColor(AValue);
    FItems.insert(FItems.begin() + static_cast<ptrdiff_t>(index), std::move(item));
    // The setters above stay silent for values equal to a new stop's zero defaults and otherwise
    // fire before the stop is in the list, so the owner must be told after the insertion.
    Invalidate();
    return static_cast<int>(index);
}

void TGradientColorList::Assign(const TGradientColorList& AValue) {
    // Clear would empty the source too.
    if (&AValue == this) {
        return;
    }
    Clear();
    for (const auto& source : AValue.FItems) {
        auto item = std::make_unique<TGradientColorItem>(this);
        item->SetPosition(source->Position());
        item->SetAlphaColor(source->AlphaColor());
        FItems.push_back(std::move(item));
    }
    Invalidate();
}

void TGradientColorList::Clear() {
    FItems.clear();
    Invalidate();
}

void TGradientColorList::Invalidate() {
    if (FOwnerInvalidate) {
        FOwnerInvalidate();
    }
}

namespace {

void CollectItems(const pugi::xml_node& ANode, std::vector<pugi::xml_node>& AItems) {
    for (pugi::xml_node child = ANode.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        if (std::strcmp(child.name(), "Item") == 0) {
            AItems.push_back(child);
        }
        // An Item is searched as well, so nested ones follow their parent.
        CollectItems(child, AItems);
    }
}

}  // namespace

void TGradientColorList::LoadFromFile(const QString& AFileName) {
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw EFOpenError(Format(QStringLiteral("No se puede abrir el archivo %s"), {AFileName}));
    }
    const QByteArray bytes = file.readAll();
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()));
    if (!parsed) {
        throw Exception(Format(QStringLiteral("El archivo %s no es un XML válido: %s"),
                               {AFileName, QString::fromUtf8(parsed.description())}));
    }
    // These nodes are handles into document, which must outlive them.
    std::vector<pugi::xml_node> items;
    CollectItems(document.document_element(), items);
    Clear();
    for (const pugi::xml_node& item : items) {
        const pugi::xml_attribute position = item.attribute("Position");
        const QString color = QString::fromUtf8(item.attribute("Color").value());
        // Items may come unsorted; for a repeated position the last colour wins.
        Add(position ? StrToInt(QString::fromUtf8(position.value())) : 0,
            color.isEmpty() ? 0xFF000000u : ReadAlphaColor(color));
    }
}

}  // namespace brv
