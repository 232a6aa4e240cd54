/*
 * Turns catalogue rows and node attributes into plain values and entity pointers that the frames
 * can show. Help page data travels from a node's attribute to a localized file, from the file's ID
 * to a table row, and from there into whatever the caller's picture list and texts still lack. The
 * lookups go through the shared CatalogueManager, and nothing here frees the entities it returns.
 * The helpers accept a null node and give an empty result or the default, except NodeItemEntity,
 * which needs a node.
 */
#include "wizard/frames/Assistant.Frames.Catalogue.h"

#include "catalog/Entities.h"
#include "catalog/Products.h"
#include "catalog/maindefs.FileResources.h"
#include "dunmarro/maindefs.h"
#include "rtl/SysUtils.h"

#include <algorithm>

namespace brv {

std::vector<TFileResource*> EntityPictures(TCustomEntity* AEntity, int AFlag, bool ABySequence) {
    std::vector<TFileResource*> result;
    if (AEntity == nullptr) {
        return result;
    }
    const int id = CatalogueManager->GetEntityID(AEntity);
    // The flags are tested as bits, so a picture with flags 3 is listed for eifFrame (1) as well
    // as for eifTile (2).
    std::vector<TEntityImage*> images =
        CatalogueManager->List<TEntityImage>(QStringLiteral("Entity=? AND (Flags & ?)!=0"), {id, AFlag});
    if (ABySequence) {
        // The stable sort keeps pictures with the same sequence number in the order the query gave
        // them.
        std::stable_sort(images.begin(), images.end(), [](const TEntityImage* A, const TEntityImage* B) {
            return A->SequenceNumber() < B->SequenceNumber();
        });
    }
    for (TEntityImage* image : images) {
        // Leaving out pictures without a file lets callers use front() of a non-empty list without
        // a null test.
        if (TFileResource* file = image->FileResource()) {
            result.push_back(file);
        }
    }
    return result;
}

TCustomEntity* NodeItemEntity(TNode* ANode) {
    struct TKind {
        const char16_t* Attribute;
        TCustomEntity* (*Find)(int);
    };
    // The order of the table is the priority: a node with both "Product" and "Fold" stands for the
    // product.
    static const TKind kinds[] = {
        {u"Product", [](int id) -> TCustomEntity* { return CatalogueManager->Find<TProduct>(id); }},
        {u"PaperSize", [](int id) -> TCustomEntity* { return CatalogueManager->Find<TProductPaperSize>(id); }},
        {u"Cover", [](int id) -> TCustomEntity* { return CatalogueManager->Find<TProductCover>(id); }},
        {u"Color", [](int id) -> TCustomEntity* { return CatalogueManager->Find<TProductColor>(id); }},
        {u"CanvasFrame", [](int id) -> TCustomEntity* { return CatalogueManager->Find<TProductCanvasFrame>(id); }},
        {u"Fold", [](int id) -> TCustomEntity* { return CatalogueManager->Find<TLeafletFold>(id); }},
        {u"OptionA", [](int id) -> TCustomEntity* { return CatalogueManager->Find<TProductOption>(id); }},
    };
    for (const TKind& kind : kinds) {
        const QString name = QString::fromUtf16(kind.Attribute);
        if (ANode->HasAttribute(name)) {
            // The first attribute present decides, even when its lookup finds nothing; later
            // attributes and the node itself are then not tried.
            return kind.Find(ANode->ReadAttributeInteger(name, 0));
        }
    }
    return ANode;
}

TAssistantPage ReadAssistantPage(TNode* ANode) {
    TAssistantPage result;
    if (ANode == nullptr || !ANode->HasAttribute(QStringLiteral("image"))) {
        return result;
    }
    const QString name =
        QStringLiteral("Assistant\\ESN\\") + ANode->ReadAttributeString(QStringLiteral("Image"), QString());
    TFileResource* file = GetLocalizedFileResource(name, UserLanguage);
    if (file == nullptr) {
        return result;
    }
    auto row = CatalogueManager->Connection().Query(QStringLiteral("SELECT * FROM _AssistantFilesHTML WHERE ID=?"),
                                                    {file->ID()});
    if (row->IsEmpty()) {
        return result;
    }
    // The row alone makes the page count as found, so its texts are still used when its picture
    // column is null.
    result.Found = true;
    const TField image = row->FieldByName(QStringLiteral("image"));
    if (!image.IsNull()) {
        result.Picture = CatalogueManager->Find<TFileResource>(image.AsInteger());
    }
    result.Description = row->FieldByName(QStringLiteral("Description")).AsString();
    result.Characteristics = row->FieldByName(QStringLiteral("Characteristics")).AsString();
    return result;
}

void FillFromAssistantPage(TNode* ANode, std::vector<TFileResource*>& AImages, QString& ADescription,
                           QString* ACharacteristics) {
    const TAssistantPage page = ReadAssistantPage(ANode);
    if (!page.Found) {
        return;
    }
    // Each part is filled on its own: a node with pictures but no description keeps its pictures
    // and takes only the text.
    if (AImages.empty() && page.Picture != nullptr) {
        AImages.push_back(page.Picture);
    }
    if (ADescription.isEmpty()) {
        ADescription = page.Description;
    }
    if (ACharacteristics != nullptr && ACharacteristics->isEmpty()) {
        *ACharacteristics = page.Characteristics;
    }
}

int NodeInteger(TNode* ANode, const QString& AName, int ADefault) {
    return ANode != nullptr ? ANode->ReadAttributeInteger(AName, ADefault) : ADefault;
}

std::vector<QString> NodeList(TNode* ANode, const QString& AName) {
    std::vector<QString> result;
    if (ANode == nullptr || !ANode->HasAttribute(AName)) {
        return result;
    }
    // "a,,b" gives "a" and "b". Blanks are not trimmed, so "a, b" gives "a" and " b".
    for (const QString& part : ANode->ReadAttributeString(AName, QString()).split(u',')) {
        if (!part.isEmpty()) {
            result.push_back(part);
        }
    }
    return result;
}

bool NodeNamed(TNode* ANode, const QString& AName) {
    return ANode != nullptr && SameText(ANode->Name(), AName);
}

std::vector<TNode*> ChildNodes(TNode* ANode) {
    std::vector<TNode*> result;
    if (ANode == nullptr) {
        return result;
    }
    for (TCustomEntity* member : ANode->GetEnumerator()) {
        // Members of other entity types are passed over, so the result can be shorter than the
        // node's member list.
        if (auto* node = dynamic_cast<TNode*>(member)) {
            result.push_back(node);
        }
    }
    return result;
}

}  // namespace brv
