// The material of the layout motors, filled from the design style file: the layout templates offered to
// the sheets, the backgrounds, the masks and the cover layouts.
//
// The layout repository filters its templates by page number, month or page-category combination, offers
// only installed ones, and among the candidates prefers the least used, at random or in turn. A motor uses
// it for each sheet as: Reset, requests (each rejected item given back with Release), then FreeResources
// of the item it keeps once its template is applied. An item's weight for choosing is its lasting use
// count plus a recency weight that grows by 5 when it is accepted and shrinks by 1 per sheet.
//
// The random choices draw from the motor's random source (SetRandom); a repository without one draws from
// a source of its own seeded from the clock. The repositories are used by one thread at a time.
#pragma once

#include "layoutmotor/Assistant.Motor.Random.h"

#include <QString>

#include <memory>
#include <vector>

#include <pugixml.hpp>

namespace brv {

class TFileResource;
class TLayout;
class TLayoutRepository;

class TLayoutRepositoryItem {
public:
    explicit TLayoutRepositoryItem(TLayoutRepository* AOwner);
    ~TLayoutRepositoryItem();
    TLayoutRepositoryItem(const TLayoutRepositoryItem&) = delete;
    TLayoutRepositoryItem& operator=(const TLayoutRepositoryItem&) = delete;

    // The attributes of an "Item" element. With a non-zero ID the catalogue's layout of that id is the
    // template until the file of the repository's language differs from its file.
    void Read(const pugi::xml_node& ANode);
    // Frees a template loaded from the file (never the catalogue's).
    void FreeResources();

    // The template, loaded from the file of the repository's language on first use. The first use also
    // takes the page categories (unless the item names its own) and the number of photo frames from it.
    TLayout* Layout();
    int ImageBoxCount();
    const QString& Category();
    // The weight used for choosing: the use count plus the recency weight.
    int RefCount() const { return FRefCount + FCountDown; }

    int ID() const { return FID; }
    int Thumbnail() const { return FThumbnail; }
    const QString& Name() const { return FName; }
    TFileResource* FileResource() const { return FFileResource; }
    int Month() const { return FMonth; }
    const QString& PageNumber() const { return FPageNumber; }
    int Theme() const { return FTheme; }
    bool Readed() const { return FReaded; }
    // Whether the item was handed out with a choice among several (false for a lone candidate).
    bool Check() const { return FCheck; }
    int UseCount() const { return FRefCount; }
    int CountDown() const { return FCountDown; }
    // Whether the item holds a template loaded from its file.
    bool OwnsLayout() const { return FLayout != nullptr && FID == 0; }

private:
    friend class TLayoutRepository;
    // Forgets the template taken from the file and that the item was read.
    void Forget();

    TLayoutRepository* FOwner;
    int FID = 0;
    int FThumbnail = 0;
    QString FName;
    TFileResource* FFileResource = nullptr;
    TLayout* FLayout = nullptr;
    // The file the owned template was read from.
    QString FLayoutFileName;
    int FImageBoxCount = 0;
    QString FCategory;
    int FMonth = 0;
    QString FPageNumber;
    int FTheme = 0;
    bool FReaded = false;
    int FRefCount = 0;
    int FCountDown = 0;
    bool FCheck = true;
};

class TLayoutRepository {
public:
    TLayoutRepository();
    ~TLayoutRepository();
    TLayoutRepository(const TLayoutRepository&) = delete;
    TLayoutRepository& operator=(const TLayoutRepository&) = delete;

    // Empties the repository, then reads the "Layouts" element (none: it stays empty).
    void Read(const pugi::xml_node& ANode);
    void Clear();
    // Before each sheet: forgets what was handed out for the sheet before and lowers the recency weights.
    void Reset();

    // The templates of that page-number text.
    TLayoutRepositoryItem* RequestPages(const QString& APageNumber);
    // The templates of that month (not 0) and page-category combination, without page number.
    TLayoutRepositoryItem* RequestMonth(const QString& ACategory, int AMonth);
    // The templates of that page-category combination, without page number or month. An empty combination,
    // or an item without category, matches any.
    TLayoutRepositoryItem* RequestCategory(const QString& ACategory);
    // The installed items RequestCategory chooses from, in list order, without handing any out.
    std::vector<TLayoutRepositoryItem*> CategoryCandidates(const QString& ACategory);
    // Chooses among ACandidates (which it empties as it drops entries): a lone candidate at once and
    // uncounted; otherwise one not handed out for this sheet yet, the least used at random or the next in
    // turn. nullptr when nothing is left.
    TLayoutRepositoryItem* Request(std::vector<TLayoutRepositoryItem*>& ACandidates);
    // Gives back a handed-out item (or counts a request that got none, for nullptr).
    void Release(TLayoutRepositoryItem* AItem);

    int Count() const { return static_cast<int>(FList.size()); }
    TLayoutRepositoryItem* Get(int AIndex) const { return FList.at(static_cast<size_t>(AIndex)).get(); }
    double Average() const { return FAverage; }
    bool Random() const { return FRandom; }
    void SetRandom(bool AValue) { FRandom = AValue; }
    int RequestCount() const { return FRequestCount; }
    int RequestAccepted() const { return FRequestAccepted; }
    int LanguageID() const { return FLanguageID; }
    // A new language makes every item free a template loaded from the file and read it again.
    void SetLanguageID(int AValue);
    // The source of the random choices; the motor's, which outlives the repository's use.
    void SetRandomSource(TMotorRandom* AValue) { FRandomSource = AValue; }

private:
    // The installed items that pass AFilter, in list order; RequestWhere hands them to Request.
    template <class TFilter>
    std::vector<TLayoutRepositoryItem*> CandidatesWhere(TFilter AFilter);
    template <class TFilter>
    TLayoutRepositoryItem* RequestWhere(TFilter AFilter);
    TMotorRandom& RandomSource();

    std::vector<std::unique_ptr<TLayoutRepositoryItem>> FList;
    double FAverage = 100;
    bool FRandom = true;
    std::vector<TLayoutRepositoryItem*> FRequest;
    int FRequestCount = 0;
    int FRequestAccepted = 0;
    size_t FIndex = 0;
    int FLanguageID = 0;
    TMotorRandom* FRandomSource = nullptr;
    std::unique_ptr<TMotorRandom> FOwnRandom;
};

// The index of AType in "Image", "Brush", "Background", "Color", "Gradient"; -1 for any other text.
int BackgroundFileType(const QString& AType);

struct TBackgroundRepositoryItem {
    QString FileName;
    int FileType = 0;
};

class TBackgroundRepository {
public:
    TBackgroundRepository();
    ~TBackgroundRepository();

    void Read(const pugi::xml_node& ANode);
    void Clear();
    // The background of the next request, or nullptr when this request gets none: of n requests before
    // it, the share that got one may not exceed Average percent. At random an entry other than the last
    // handed out; in turn the one after it.
    TBackgroundRepositoryItem* GetRandom();

    int Count() const { return static_cast<int>(FList.size()); }
    TBackgroundRepositoryItem* Get(int AIndex) const { return FList.at(static_cast<size_t>(AIndex)).get(); }
    double Average() const { return FAverage; }
    bool Random() const { return FRandom; }
    int RequestCount() const { return FRequestCount; }
    int RequestAccepted() const { return FRequestAccepted; }
    TBackgroundRepositoryItem* LastRequest() const { return FLastRequest; }
    void SetRandomSource(TMotorRandom* AValue) { FRandomSource = AValue; }

private:
    std::vector<std::unique_ptr<TBackgroundRepositoryItem>> FList;
    double FAverage = 100;
    bool FRandom = true;
    int FRequestCount = 0;
    int FRequestAccepted = 0;
    TBackgroundRepositoryItem* FLastRequest = nullptr;
    TMotorRandom* FRandomSource = nullptr;
    std::unique_ptr<TMotorRandom> FOwnRandom;
};

struct TMaskRepositoryItem {
    QString FileName;
};

// Read with the style; the motors take nothing from it yet.
class TMaskRepository {
public:
    void Read(const pugi::xml_node& ANode);
    void Clear();

    int Count() const { return static_cast<int>(FList.size()); }
    TMaskRepositoryItem* Get(int AIndex) const { return FList.at(static_cast<size_t>(AIndex)).get(); }
    double Average() const { return FAverage; }
    bool Random() const { return FRandom; }

private:
    std::vector<std::unique_ptr<TMaskRepositoryItem>> FList;
    double FAverage = 100;
    bool FRandom = true;
};

class TCoverRepositoryItem {
public:
    TCoverRepositoryItem();
    ~TCoverRepositoryItem();
    TCoverRepositoryItem(const TCoverRepositoryItem&) = delete;
    TCoverRepositoryItem& operator=(const TCoverRepositoryItem&) = delete;

    TFileResource* FileResource() const { return FFileResource; }
    void SetFileResource(TFileResource* AValue) { FFileResource = AValue; }
    // The cover template, loaded from the file on first use and kept until FreeResources.
    TLayout* Layout();
    void FreeResources();
    bool Loaded() const { return FLayout != nullptr; }

private:
    TFileResource* FFileResource = nullptr;
    std::unique_ptr<TLayout> FLayout;
};

class TCoverRepository {
public:
    void Read(const pugi::xml_node& ANode);
    void Clear();
    // The item of that very file (the same catalogue object), or nullptr.
    TCoverRepositoryItem* Locate(TFileResource* AFileResource) const;

    int Count() const { return static_cast<int>(FList.size()); }
    TCoverRepositoryItem* Get(int AIndex) const { return FList.at(static_cast<size_t>(AIndex)).get(); }

private:
    std::vector<std::unique_ptr<TCoverRepositoryItem>> FList;
};

}  // namespace brv
