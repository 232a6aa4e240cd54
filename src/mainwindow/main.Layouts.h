// Layout templates and the item library, without a window: a sheet, or an area of it, saved as a layout
// template file (in the catalogue edit mode also registered in the catalogue with its thumbnail), and
// picture files added to the user's library as clip-art, masks or backgrounds.
//
// Whatever the library writes lies inside the user data folder: a target that leads elsewhere (through
// "..", an absolute path or a link) is refused with a message before anything is written. The same holds
// for a layout saved in the edit mode, whose file the catalogue names relative to that folder.
#pragma once

#include "catalog/UserXMLConfig.h"
#include "rtl/Types.h"

#include <QString>

#include <functional>
#include <memory>

namespace brv {

class TLayout;
class TMainModel;
class TSheet;

// The area picker's five options for making a template; all on by default.
struct TLayoutOptions {
    bool SaveFrameMask = true;    // photo boxes keep their masks
    bool SaveImageBox = true;     // image boxes are taken
    bool TrimFrameBox = true;     // resizable photo and text boxes are clipped to the area
    bool TrimTextBox = true;      // text boxes are stored without their text
    bool IncludeImageBox = true;  // image boxes are taken even when they reach beyond the area
};

// A template of the part AArea (sheet pixels) of ASheet at APixelsPerInch: the pages that meet the area
// and the layers that meet it, moved so that the area's top left is the template's origin. Layers of the
// product's decoration are taken only in the edit mode. Any failure raises "CreateLayout(): Error
// TLayout.Create". The caller owns the result.
std::unique_ptr<TLayout> CreateLayout(TSheet& ASheet, const TRect& AArea, int APixelsPerInch,
                                      const TLayoutOptions& AOptions, bool AEditMode);

// Whether APath lies inside AFolder once both are made absolute, cleaned of "." and "..", and every link
// of their existing parts is followed. The folder itself is not inside.
bool PathInsideFolder(const QString& AFolder, const QString& APath);

class TLayoutCommands {
public:
    explicit TLayoutCommands(TMainModel& AModel);

    // ---- the seams the window (or a test) fills in
    // The area picker for a sheet of several pages: false on Cancel; on OK the options and the area.
    std::function<bool(TSheet& ASheet, TLayoutOptions& AOptions, TRect& AArea)> PickArea;
    // The save dialog for a template file; empty when cancelled.
    std::function<QString()> AskLayoutFileName;
    // The picture to add to the library; empty when cancelled.
    std::function<QString()> AskPictureFile;
    // The library dialog: the content file of the item chosen for the kind; empty when cancelled.
    std::function<QString(TKindItem AKind)> AskItemFileName;
    std::function<void(const QString& AText)> ShowMessage;

    // Bit 0: the catalogue edit mode. The folder the library and the edit mode's files must lie in.
    int EditMode = 0;
    QString UserDataFolder;

    // "Save Layout As": the current sheet (or the area picked on a sheet of several pages) as a template
    // file. True when a file was written.
    bool SaveLayoutAs();
    // A picture added to the library as an item of AKind, with its thumbnail. True when it was added.
    bool SaveItemAs(TKindItem AKind);

    // The message for a target outside the user data folder.
    static QString OutsideText();

private:
    // The edit mode's part after the file is written: the catalogue rows and the thumbnail.
    void RegisterLayout(TLayout& ALayout, TSheet& ASheet, const TRect& AArea, const QString& AFileName);

    TMainModel& FModel;
};

}  // namespace brv
