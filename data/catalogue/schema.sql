-- The catalogue database: every table and column the program reads or writes. Entity tables have an
-- integer ID below 2^24 (the low 24 bits of a packed entity id). Optional columns hold NULL when empty.
-- Columns declared BOOLEAN are read as Boolean; colours are integers with red in the low byte.

-- Version record: row 1 holds the model (schema) version, row 2 the release of the catalogue data.
CREATE TABLE Params (ID INTEGER PRIMARY KEY, Value INTEGER);

CREATE TABLE StringResources (ID INTEGER PRIMARY KEY, LanguageID INTEGER NOT NULL, Value TEXT,
    Parent INTEGER);

-- Catalogue files: Name is a backslash path relative to the user data folder.
CREATE TABLE FileResources (ID INTEGER PRIMARY KEY, Name TEXT NOT NULL, FileSize INTEGER, Hash BLOB,
    ContentFileCommit INTEGER, CurrentFileCommit INTEGER);
CREATE TABLE FilesDependencies (ID INTEGER PRIMARY KEY, Parent INTEGER NOT NULL, FileResource INTEGER NOT NULL);

-- Pictures of entities; Entity is a packed entity id.
CREATE TABLE EntitiesImages (ID INTEGER PRIMARY KEY, Entity INTEGER NOT NULL, FileResource INTEGER,
    Flags INTEGER, SequenceNumber INTEGER);

-- The catalogue tree; Entity of a member is a packed entity id.
CREATE TABLE Nodes (ID INTEGER PRIMARY KEY, Name TEXT, StringResource INTEGER, Attributes TEXT);
CREATE TABLE NodeMembers (ID INTEGER PRIMARY KEY, Node INTEGER NOT NULL, Entity INTEGER NOT NULL,
    SequenceNumber INTEGER);

-- Side-bar items.
CREATE TABLE ClipArts (ID INTEGER PRIMARY KEY, Name TEXT, StringResource INTEGER, Thumbnail INTEGER,
    FileResource INTEGER, FileType INTEGER, Width INTEGER, Height INTEGER);
CREATE TABLE FrameMasks (ID INTEGER PRIMARY KEY, Name TEXT, StringResource INTEGER, Thumbnail INTEGER,
    FileResource INTEGER, FileType INTEGER, Width INTEGER, Height INTEGER);
CREATE TABLE Backgrounds (ID INTEGER PRIMARY KEY, Name TEXT, StringResource INTEGER, Thumbnail INTEGER,
    FileResource INTEGER, FileType INTEGER, Width INTEGER, Height INTEGER, Kind INTEGER);
CREATE TABLE Maps (ID INTEGER PRIMARY KEY, Name TEXT, StringResource INTEGER, Thumbnail INTEGER,
    FileResource INTEGER, FileType INTEGER, Width INTEGER, Height INTEGER);

-- Shops, customers and places.
CREATE TABLE Dealers (ID INTEGER PRIMARY KEY, Name TEXT, AddressLine1 TEXT, AddressLine2 TEXT,
    AddressLine3 TEXT, PostalCode TEXT, City TEXT, StateOrProvince TEXT, CountryCode TEXT,
    TelephoneNumber TEXT, horario_lv TEXT, horario_s TEXT, horario_f TEXT, observaciones TEXT, rotulo TEXT,
    longitud REAL, latitud REAL, distrito TEXT, ShippingMethod INTEGER, Release INTEGER,
    Active INTEGER NOT NULL DEFAULT 1);
CREATE TABLE Customers (ID INTEGER PRIMARY KEY, username TEXT, password BLOB, FirstName TEXT, LastName TEXT,
    AddressLine1 TEXT, PostalCode TEXT, City TEXT, StateOrProvince TEXT, TelephoneNumber TEXT);
CREATE TABLE Country (ID INTEGER PRIMARY KEY, Name TEXT, StringResource INTEGER, LanguageID INTEGER,
    CountryCode TEXT, PostalCodeMask TEXT, UE BOOLEAN, Enabled BOOLEAN);
CREATE TABLE Provinces (ID INTEGER PRIMARY KEY, Name TEXT, PostalCode TEXT, Active INTEGER);
CREATE TABLE LocationType (ID INTEGER PRIMARY KEY, Name TEXT, StringResource INTEGER);
CREATE TABLE Location (ID INTEGER PRIMARY KEY, ParentID INTEGER, Name TEXT, LocationTypeID INTEGER);
CREATE TABLE DayType (ID INTEGER NOT NULL, LocationID INTEGER NOT NULL, Date DATE NOT NULL, DayType INTEGER,
    Priority INTEGER, TranscodeDateRule INTEGER, Date2 DATE, ID2 INTEGER);
CREATE TABLE DayName (ID INTEGER PRIMARY KEY, LanguageID INTEGER, Name TEXT, ShortName TEXT);

-- Page numbers.
CREATE TABLE PageNumberFormats (ID INTEGER PRIMARY KEY, Name TEXT, StringResource INTEGER, Value TEXT,
    FontFamily TEXT, FontSize REAL, FontStyle INTEGER, Color INTEGER, StyledSettings INTEGER);
CREATE TABLE PageNumberStyles (ID INTEGER PRIMARY KEY, Name TEXT, StringResource INTEGER, Position INTEGER,
    Alignment INTEGER, SequenceNumber INTEGER);

-- Materials and prices of the chain's ERP.
CREATE TABLE ERPMaterials (ID INTEGER PRIMARY KEY, ITEMID TEXT, ITEMNAME TEXT);
CREATE TABLE ERPPrices (ID INTEGER PRIMARY KEY);

-- Products and their options. HORZSIZE and VERTSIZE are millimetres, bleeds tenths of a millimetre.
CREATE TABLE Products (ID INTEGER PRIMARY KEY, Name TEXT, StringResource INTEGER, HORZSIZE INTEGER,
    VERTSIZE INTEGER, Width INTEGER, Height INTEGER, PixelsPerInch INTEGER, Bleed INTEGER,
    PageNumberFirst INTEGER, PageNumberLast INTEGER, NumberOfPagesMin INTEGER, NumberOfPagesMax INTEGER,
    NumberOfPagesMul INTEGER, Template INTEGER, DefaultLocalProductCode INTEGER, QuantityMin INTEGER,
    QuantityMax INTEGER, QuantityMul INTEGER, WorkType INTEGER, ProcessPriority INTEGER, Flags INTEGER,
    Stockers INTEGER, Border TEXT, Description TEXT, Properties TEXT);
CREATE TABLE Covers (ID INTEGER PRIMARY KEY, Name TEXT, StringResource INTEGER, Thumbnail INTEGER,
    Description TEXT, Width INTEGER, Height INTEGER, Bleed INTEGER, Layout INTEGER, CoverType INTEGER,
    Flags INTEGER, NumberOfPages INTEGER, ITEMID TEXT);
CREATE TABLE Backsizes (ID INTEGER PRIMARY KEY, Cover INTEGER, Product INTEGER, NumberOfPages INTEGER,
    Value INTEGER);
CREATE TABLE Colors (ID INTEGER PRIMARY KEY, Name TEXT, StringResource INTEGER, Thumbnail INTEGER,
    Bitmap INTEGER, MediaBoxLeft INTEGER, MediaBoxTop INTEGER, MediaBoxRight INTEGER, MediaBoxBottom INTEGER);
CREATE TABLE CanvasFrames (ID INTEGER PRIMARY KEY, Name TEXT, StringResource INTEGER, Thumbnail INTEGER,
    Bleed INTEGER, Padding INTEGER, Margin INTEGER, Bitmap INTEGER, BitmapMarginsLeft INTEGER,
    BitmapMarginsTop INTEGER, BitmapMarginsRight INTEGER, BitmapMarginsBottom INTEGER, SequenceNumber INTEGER);
CREATE TABLE Papers (ID INTEGER PRIMARY KEY, Name TEXT, StringResource INTEGER);
CREATE TABLE Surfaces (ID INTEGER PRIMARY KEY, Name TEXT, StringResource INTEGER);
CREATE TABLE PaperSurfaces (ID INTEGER PRIMARY KEY, Name TEXT, StringResource INTEGER, Paper INTEGER,
    Surface INTEGER);
CREATE TABLE LocalProductCodes (ID INTEGER PRIMARY KEY, Product INTEGER, Cover INTEGER, Color INTEGER,
    CanvasFrame INTEGER, Fold INTEGER, PaperSize INTEGER, OptionA INTEGER, PaperSurface INTEGER,
    NumberOfPages INTEGER, SequenceNumber INTEGER, LocalProductCode TEXT, LocalProductDescription TEXT,
    ERPMaterial INTEGER, ERPMaterial4 INTEGER, ITEMID TEXT, ITEMID2 TEXT, ITEMID3 TEXT, ITEMID4 TEXT,
    Flags INTEGER);
CREATE TABLE BOM (ID INTEGER PRIMARY KEY, Product INTEGER, PaperSize INTEGER, Cover INTEGER, Color INTEGER,
    CanvasFrame INTEGER, Fold INTEGER, OptionA INTEGER, PaperSurface INTEGER, NumberOfPages INTEGER,
    ERPMaterial INTEGER, ITEMID TEXT, Flags INTEGER);
CREATE TABLE Styles (ID INTEGER PRIMARY KEY, Name TEXT, StringResource INTEGER, FileResource INTEGER,
    Ratio REAL, RatioMin REAL, RatioMax REAL, RatioPer REAL, NumberOfPages INTEGER, NumberOfFrames INTEGER,
    NumberOfFramesH INTEGER, NumberOfFramesV INTEGER, FixNumberOfPages INTEGER, FixNumberOfFrames INTEGER,
    Category INTEGER, Pages TEXT, ExcludePages TEXT, Motor INTEGER, Color INTEGER, Border INTEGER,
    BorderColor INTEGER, Flags INTEGER, CoverTitle TEXT, StyleID INTEGER);
CREATE TABLE ProductsStyles (ID INTEGER PRIMARY KEY, Product INTEGER NOT NULL, Style INTEGER NOT NULL);
CREATE TABLE Pages (ID INTEGER PRIMARY KEY, Name TEXT, StringResource INTEGER, Product INTEGER,
    Number INTEGER);
CREATE TABLE PaperSizes (ID INTEGER PRIMARY KEY, Name TEXT, StringResource INTEGER, HORZSIZE INTEGER,
    VERTSIZE INTEGER, Width INTEGER, Height INTEGER, PixelsPerInch INTEGER, ImageFillFlag INTEGER,
    PrintAspectRatioPAR REAL, SequenceNumber INTEGER, Flags INTEGER);
CREATE TABLE LeafletFolds (ID INTEGER PRIMARY KEY, Name TEXT, StringResource INTEGER, Thumbnail INTEGER,
    Value BLOB);
CREATE TABLE ProductMasks (ID INTEGER PRIMARY KEY, Product INTEGER, PaperSize INTEGER, Cover INTEGER,
    Color INTEGER, CanvasFrame INTEGER, OptionA INTEGER, Bitmap INTEGER, MediaBoxLeft INTEGER,
    MediaBoxTop INTEGER, MediaBoxRight INTEGER, MediaBoxBottom INTEGER);
CREATE TABLE RelatedMaterials (ID INTEGER PRIMARY KEY, Product INTEGER, ERPMaterial INTEGER,
    SequenceNumber INTEGER);
CREATE TABLE ProductOptions (ID INTEGER PRIMARY KEY, Name TEXT, StringResource INTEGER, Description TEXT);

-- Layout templates; Pages holds one 16-byte rectangle per page, Categories one 32-bit integer per page.
CREATE TABLE Layouts (ID INTEGER PRIMARY KEY, Name TEXT, StringResource INTEGER, FileResource INTEGER,
    Thumbnail INTEGER, Width INTEGER, Height INTEGER, PixelsPerInch INTEGER, Color INTEGER,
    Transparent BOOLEAN, AutoRotate BOOLEAN, Rotation INTEGER, NumberOfPages INTEGER, NumberOfLayers INTEGER,
    Pages BLOB, Categories BLOB);

-- Help pages of the new-project wizard.
CREATE TABLE _AssistantFilesHTML (ID INTEGER PRIMARY KEY, Title TEXT, image INTEGER, Description TEXT,
    Characteristics TEXT);
