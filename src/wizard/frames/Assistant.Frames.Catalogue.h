// What the catalogue frames read of the catalogue besides the entities themselves: the pictures listed for
// an entity, the entity a catalogue node stands for, and the help page of a node from the table
// "_AssistantFilesHTML".
#pragma once

#include <QString>

#include <vector>

namespace brv {

class TCustomEntity;
class TFileResource;
class TNode;

// Flag bits of an entity picture: shown in the detail frames, shown on tiles.
enum : int { eifFrame = 1, eifTile = 2 };

// The files of the pictures listed for the entity (by its packed id) whose flags have AFlag, in the
// catalogue's order or by their sequence number; pictures without a file are left out. None for nullptr.
std::vector<TFileResource*> EntityPictures(TCustomEntity* AEntity, int AFlag, bool ABySequence = false);

// The entity a node stands for: the first of its attributes "Product", "PaperSize", "Cover", "Color",
// "CanvasFrame", "Fold" and "OptionA" that it has, looked up by its integer value (nullptr when the
// catalogue lacks it). Without such an attribute the node itself.
TCustomEntity* NodeItemEntity(TNode* ANode);

// The help page a node names with its attribute "image": the file "Assistant\ESN\<image>" in the user's
// language (an unknown file fails the assertion) and its row of "_AssistantFilesHTML". Found is false when
// the node has no such attribute or the table has no row for the file.
struct TAssistantPage {
    bool Found = false;
    TFileResource* Picture = nullptr;  // the row's column "image"
    QString Description;
    QString Characteristics;
};
TAssistantPage ReadAssistantPage(TNode* ANode);
// Fills what a node's frame still lacks from the node's help page: the picture when there is none, the
// description and (when asked for) the characteristics when empty. Nothing without a help page.
void FillFromAssistantPage(TNode* ANode, std::vector<TFileResource*>& AImages, QString& ADescription,
                           QString* ACharacteristics = nullptr);

// The integer attribute of a node, ADefault when the node (or the pointer) lacks it; a value that is not a
// whole number raises EConvertError.
int NodeInteger(TNode* ANode, const QString& AName, int ADefault = 0);
// The node's attribute split at commas (empty parts dropped); empty when it lacks the attribute.
std::vector<QString> NodeList(TNode* ANode, const QString& AName);
// The node's name equals AName without regard to case.
bool NodeNamed(TNode* ANode, const QString& AName);
// The members of a node that are nodes, in member order.
std::vector<TNode*> ChildNodes(TNode* ANode);

}  // namespace brv
