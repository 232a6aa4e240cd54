-- The demo catalogue: five product families (photo books, prints, calendars, gifts, wall decoration) with
-- their options, sellable variants, materials, styles, shops and places. Sizes in millimetres, sheet sizes
-- in pixels at the row's resolution, bleeds in tenths of a millimetre. Packed entity ids (node members) are
-- class id * 16777216 + row ID: products are class 1, nodes class 13.

-- Papers, finishes and the pairs of both.
INSERT INTO Papers (ID, Name) VALUES (1, 'Papel fotográfico'), (2, 'Papel estucado'), (3, 'Lienzo de algodón');
INSERT INTO Surfaces (ID, Name) VALUES (1, 'Brillo'), (2, 'Mate'), (3, 'Seda');
INSERT INTO PaperSurfaces (ID, Name, Paper, Surface) VALUES
    (1, 'Fotográfico brillo', 1, 1), (2, 'Fotográfico mate', 1, 2), (3, 'Estucado seda', 2, 3),
    (4, 'Lienzo mate', 3, 2);

-- Paper sizes. "%1" is the print width (VERTSIZE) and "%2" the length (HORZSIZE), shown in centimetres; a
-- name puts them the way the customer reads the size: a print by its width and length ("Copia %1 x %2 cm"),
-- any other product by the width and height of its sheet as laid out ("Puzzle %2 x %1 cm"). Fill flag 3: the
-- length follows the photo above the fixed width; 2: below it (a free length).
INSERT INTO PaperSizes (ID, Name, HORZSIZE, VERTSIZE, Width, Height, PixelsPerInch, ImageFillFlag,
    PrintAspectRatioPAR, SequenceNumber, Flags) VALUES
    (1, 'Cuadrado %2 x %1 cm', 200, 200, 2362, 2362, 300, 0, 0, 10, 1),
    (2, 'A4 apaisado', 297, 210, 3508, 2480, 300, 0, 0, 20, 1),
    (3, 'Copia %1 x %2 cm', 152, 102, 1795, 1205, 300, 1, 0, 10, 1),
    (4, 'Copia %1 x %2 cm', 178, 127, 2102, 1500, 300, 1, 0, 20, 0),
    (5, 'Copia %1 x %2 cm', 203, 152, 2398, 1795, 300, 1, 0, 30, 0),
    (6, 'Copia %1 x %2 cm', 305, 203, 3602, 2398, 300, 1, 0, 40, 0),
    (7, 'Panorámica de %1 cm de ancho', 127, 102, 0, 1205, 300, 3, 0, 10, 1),
    (8, 'Largo libre', 0, 152, 0, 1795, 300, 2, 0, 20, 0),
    (9, 'A4 vertical', 210, 297, 2480, 3508, 300, 0, 0, 10, 1),
    (10, 'A3 vertical', 297, 420, 3508, 4961, 300, 0, 0, 20, 0),
    (11, 'Sobremesa %2 x %1 cm', 210, 100, 2480, 1181, 300, 0, 0, 10, 1),
    (12, 'Envolvente', 200, 85, 2362, 1004, 300, 0, 0, 10, 1),
    (13, 'Puzzle %2 x %1 cm', 400, 300, 4724, 3543, 300, 0, 0, 10, 1),
    (14, 'Lienzo %2 x %1 cm', 400, 300, 4724, 3543, 150, 0, 0, 10, 1),
    (15, 'Lienzo %2 x %1 cm', 700, 500, 4134, 2953, 150, 0, 0, 20, 0),
    (16, 'Aluminio %2 x %1 cm', 600, 400, 7087, 4724, 300, 0, 0, 10, 1),
    (19, 'Mini 10 x 10 cm', 200, 100, 2362, 1181, 300, 0, 0, 10, 1);

-- Covers of the photo books (CoverType 1 hard, 2 soft, 3 padded; Flags bit 1 visible) and their spine
-- widths in tenths of a millimetre by page count. A cover has one size, so every book has covers of its own,
-- sized for its pages: Width and Height are one half of the cover (back or front board) and the whole cover
-- is two halves with the spine between them. A soft cover is trimmed with the pages, its halves are a page;
-- the boards of a hard or padded cover stand 3 mm out at the head, the tail and the fore-edge, and its bleed
-- is the turn-in round the boards. The square book of 20 pages in hard cover: 2 x 203 + 10 = 416 x 206 mm.
INSERT INTO Covers (ID, Name, Description, Width, Height, Bleed, CoverType, Flags, NumberOfPages, ITEMID) VALUES
    (1, 'Tapa dura', 20201, 2030, 2060, 150, 1, 2, 2, 'TAPA-DURA'),
    (2, 'Tapa blanda', 20202, 2000, 2000, 30, 2, 2, 2, 'TAPA-BLANDA'),
    (3, 'Tapa acolchada', 20203, 2030, 2060, 150, 3, 2, 2, 'TAPA-ACOLCHADA'),
    (4, 'Tapa dura', 20201, 3000, 2160, 150, 1, 2, 2, 'TAPA-DURA-A4'),
    (5, 'Tapa blanda', 20202, 2970, 2100, 30, 2, 2, 2, 'TAPA-BLANDA-A4'),
    (6, 'Tapa blanda', 20202, 1000, 1000, 30, 2, 2, 2, 'TAPA-BLANDA-MINI');
INSERT INTO Backsizes (ID, Cover, Product, NumberOfPages, Value) VALUES
    (1, 1, 1, 20, 100), (2, 1, 1, 40, 140), (3, 1, 1, 60, 200), (4, 1, 1, 100, 280),
    (5, 2, 1, 20, 40), (6, 2, 1, 60, 90), (7, 2, 1, 100, 140),
    (8, 3, 1, 20, 120), (9, 3, 1, 100, 300),
    (10, 4, 2, 24, 110), (11, 4, 2, 72, 190), (12, 4, 2, 120, 300),
    (13, 5, 2, 24, 45), (14, 5, 2, 120, 160),
    (15, 6, 11, 20, 40), (16, 6, 11, 40, 60);

-- Colours: cover fabrics of the padded book and the mugs' inside.
INSERT INTO Colors (ID, Name, MediaBoxLeft, MediaBoxTop, MediaBoxRight, MediaBoxBottom) VALUES
    (1, 'Blanco', 0, 0, 0, 0), (2, 'Negro', 0, 0, 0, 0), (3, 'Lino gris', 0, 0, 0, 0),
    (4, 'Burdeos', 0, 0, 0, 0);

-- Canvas frames: the bleed (tenths of a millimetre) wraps round the stretcher.
INSERT INTO CanvasFrames (ID, Name, Bleed, Padding, Margin, BitmapMarginsLeft, BitmapMarginsTop,
    BitmapMarginsRight, BitmapMarginsBottom, SequenceNumber) VALUES
    (1, 'Bastidor de 2 cm', 250, 0, 0, 0, 0, 0, 0, 20),
    (2, 'Bastidor de 4 cm', 450, 0, 0, 0, 0, 0, 0, 10),
    (3, 'Marco de madera negro', 50, 20, 40, 60, 60, 60, 60, 30);

-- A fold's value: little-endian 32-bit integers, columns c and rows r, c column and r row reductions (tenths
-- of a millimetre), then the page numbers of even and of odd sheets (r x c each, row by row). The tent fold
-- is one column of two panels.
INSERT INTO LeafletFolds (ID, Name, Value) VALUES (1, 'Plegado en tienda de campaña',
    X'010000000200000000000000000000000000000001000000020000000100000002000000');
INSERT INTO ProductOptions (ID, Name, Description) VALUES (1, 'Estuche de regalo', 20301),
    (2, 'Barniz protector', 20302);

-- Products. WorkType is the lab's kind of work: 1 prints, 79 gifts, 84 books and calendars. Flags: bit 2
-- styles, bit 6 prints (a frame work and a quantity per print), bit 9 product sheet, bit 10 kept out of the
-- catalogue, bit 11 page numbering.
INSERT INTO Products (ID, Name, HORZSIZE, VERTSIZE, Width, Height, PixelsPerInch, Bleed, PageNumberFirst,
    PageNumberLast, NumberOfPagesMin, NumberOfPagesMax, NumberOfPagesMul, Template, DefaultLocalProductCode,
    QuantityMin, QuantityMax, QuantityMul, WorkType, ProcessPriority, Flags, Stockers, Border, Description,
    Properties) VALUES
    (1, 'Fotolibro cuadrado 20x20', 400, 200, 4724, 2362, 300, 30, 1, 0, 20, 100, 2, NULL, 2, 1, 99, 1, 84, 5,
        2564, NULL, '0,4,6,8,10,15,20', 20101, NULL),
    (2, 'Fotolibro A4 apaisado', 594, 210, 7016, 2480, 300, 30, 1, 0, 24, 120, 4, NULL, NULL, 1, 99, 1, 84, 5,
        2564, NULL, '0,4,6,8,10,15,20', 20102, NULL),
    (3, 'Copias fotográficas', 152, 102, 1795, 1205, 300, 20, 1, 0, 1, 9999, 1, NULL, 9, 1, 999, 1, 1, 3, 64, NULL,
        '0,4,6,8,10', 20103, NULL),
    (4, 'Copias panorámicas', 381, 102, 4500, 1205, 300, 20, 1, 0, 1, 9999, 1, NULL, 15, 1, 999, 1, 1, 3, 64,
        NULL, '0,4,6,8,10', 20104, NULL),
    (5, 'Calendario de pared', 210, 297, 2480, 3508, 300, 30, 0, 1, 13, 13, 1, NULL, 17, 1, 50, 1, 84, 4, 516,
        NULL, '0,4,6,8,10', 20105, NULL),
    (6, 'Calendario de sobremesa', 210, 100, 2480, 1181, 300, 30, 0, 1, 13, 13, 1, NULL, 19, 1, 50, 1, 84, 4,
        4, NULL, '0,4,6', 20106, NULL),
    (7, 'Taza personalizada', 200, 85, 2362, 1004, 300, 20, 0, 0, 1, 1, 1, NULL, 20, 1, 24, 1, 79, 2, 512, NULL,
        '0', 20107, NULL),
    (8, 'Puzzle de 500 piezas', 400, 300, 4724, 3543, 300, 30, 0, 0, 1, 1, 1, NULL, 22, 1, 10, 1, 79, 2, 0, NULL,
        '0', 20108, NULL),
    (9, 'Lienzo', 400, 300, 4724, 3543, 150, 250, 0, 0, 1, 1, 1, NULL, 23, 1, 10, 1, 79, 2, 512, NULL, '0',
        20109, NULL),
    (10, 'Foto en aluminio', 600, 400, 7087, 4724, 300, 30, 0, 0, 1, 1, 1, NULL, 27, 1, 10, 1, 79, 2, 0, NULL,
        '0', 20110, NULL),
    (11, 'Fotolibro mini 10x10', 200, 100, 2362, 1181, 300, 30, 1, 0, 20, 40, 2, NULL, 28, 1, 99, 1, 84, 5,
        1024, NULL, '0,4,6', NULL, NULL);
-- The puzzle and the aluminium print are one page, numbered 1 as the pages of the single-page templates
-- are: counted from 0 with nothing after the last numbered page they would be a page 0 (unnumbered, as a
-- cover) followed by a page 1, two sheets and two pictures for one product.
UPDATE Products SET PageNumberFirst = 1 WHERE ID IN (8, 10);

-- Sellable variants. Flags: bit 0 enabled, bit 1 default. Prints have no page count: their codes carry 0.
-- A book is sold under a code of its own at every page count its product allows: the rows here are the
-- smallest count, the others are made from them below. What a variant adds to its own item (the extra pages
-- of a book, a gift case, a black mug, a stretcher or frame, a varnish) is a row of the bill of materials.
INSERT INTO LocalProductCodes (ID, Product, Cover, Color, CanvasFrame, Fold, PaperSize, OptionA, PaperSurface,
    NumberOfPages, SequenceNumber, LocalProductCode, LocalProductDescription, ERPMaterial, ERPMaterial4, ITEMID,
    ITEMID2, ITEMID3, ITEMID4, Flags) VALUES
    (1, 1, 1, NULL, NULL, NULL, 1, NULL, 1, 20, 10, 'FL2020-TD-B', NULL, 1001, NULL, 'FL2020-TD', NULL, NULL, NULL, 1),
    (2, 1, 1, NULL, NULL, NULL, 1, NULL, 2, 20, 10, 'FL2020-TD-M', NULL, 1002, NULL, 'FL2020-TD', NULL, NULL, NULL, 3),
    (3, 1, 2, NULL, NULL, NULL, 1, NULL, 1, 20, 10, 'FL2020-TB-B', NULL, 1003, NULL, 'FL2020-TB', NULL, NULL, NULL, 1),
    (4, 1, 3, 3, NULL, NULL, 1, NULL, 1, 20, 20, 'FL2020-TA-GR', NULL, 1004, NULL, 'FL2020-TA', NULL, NULL, NULL, 1),
    (5, 1, 3, 4, NULL, NULL, 1, NULL, 1, 20, 20, 'FL2020-TA-BU', NULL, 1005, NULL, 'FL2020-TA', NULL, NULL, NULL, 0),
    (6, 2, 4, NULL, NULL, NULL, 2, NULL, 1, 24, 10, 'FLA4-TD-B', NULL, 1011, NULL, 'FLA4-TD', NULL, NULL, NULL, 3),
    (7, 2, 5, NULL, NULL, NULL, 2, NULL, 1, 24, 10, 'FLA4-TB-B', NULL, 1012, NULL, 'FLA4-TB', NULL, NULL, NULL, 1),
    (8, 2, 4, NULL, NULL, NULL, 2, 1, 3, 24, 10, 'FLA4-TD-EST', NULL, 1013, NULL, 'FLA4-TD', NULL, NULL, NULL, 1),
    (9, 3, NULL, NULL, NULL, NULL, 3, NULL, 1, 0, 10, 'C10X15-B', NULL, 2001, NULL, 'C10X15', NULL, NULL, NULL, 3),
    (10, 3, NULL, NULL, NULL, NULL, 3, NULL, 2, 0, 10, 'C10X15-M', NULL, 2002, NULL, 'C10X15', NULL, NULL, NULL, 1),
    (11, 3, NULL, NULL, NULL, NULL, 4, NULL, 1, 0, 10, 'C13X18-B', NULL, 2003, NULL, 'C13X18', NULL, NULL, NULL, 1),
    (12, 3, NULL, NULL, NULL, NULL, 5, NULL, 1, 0, 10, 'C15X20-B', NULL, 2004, NULL, 'C15X20', NULL, NULL, NULL, 1),
    (13, 3, NULL, NULL, NULL, NULL, 6, NULL, 1, 0, 10, 'C20X30-B', NULL, 2005, NULL, 'C20X30', NULL, NULL, NULL, 1),
    (14, 3, NULL, NULL, NULL, NULL, 6, NULL, 2, 0, 10, 'C20X30-M', NULL, 2006, NULL, 'C20X30', NULL, NULL, NULL, 0),
    (15, 4, NULL, NULL, NULL, NULL, 7, NULL, 1, 0, 10, 'CPAN10-B', NULL, 2011, NULL, 'CPAN10', NULL, NULL, NULL, 3),
    (16, 4, NULL, NULL, NULL, NULL, 8, NULL, 1, 0, 20, 'CLIBRE15-B', NULL, 2012, NULL, 'CLIBRE15', NULL, NULL, NULL, 1),
    (17, 5, NULL, NULL, NULL, NULL, 9, NULL, 3, 13, 10, 'CALA4', NULL, 3001, NULL, 'CAL-A4', NULL, NULL, NULL, 3),
    (18, 5, NULL, NULL, NULL, NULL, 10, NULL, 3, 13, 10, 'CALA3', NULL, 3002, NULL, 'CAL-A3', NULL, NULL, NULL, 1),
    (19, 6, NULL, NULL, NULL, NULL, 11, NULL, 3, 13, 10, 'CALMESA', NULL, 3011, NULL, 'CAL-MESA', NULL, NULL, NULL, 3),
    (20, 7, NULL, 1, NULL, NULL, 12, NULL, NULL, 1, 10, 'TAZA-BL', NULL, 4001, NULL, 'TAZA', NULL, NULL, NULL, 3),
    (21, 7, NULL, 2, NULL, NULL, 12, NULL, NULL, 1, 10, 'TAZA-NE', NULL, 4002, NULL, 'TAZA', NULL, NULL, NULL, 1),
    (22, 8, NULL, NULL, NULL, NULL, 13, NULL, 3, 1, 10, 'PUZ3040', NULL, 4011, NULL, 'PUZZLE-500', NULL, NULL, NULL, 3),
    (23, 9, NULL, NULL, 1, NULL, 14, NULL, 4, 1, 10, 'LZ3040-2', NULL, 5001, NULL, 'LIENZO-3040', NULL, NULL, NULL, 3),
    (24, 9, NULL, NULL, 2, NULL, 14, NULL, 4, 1, 10, 'LZ3040-4', NULL, 5002, NULL, 'LIENZO-3040', NULL, NULL, NULL, 1),
    (25, 9, NULL, NULL, 1, NULL, 15, NULL, 4, 1, 10, 'LZ5070-2', NULL, 5003, NULL, 'LIENZO-5070', NULL, NULL, NULL, 1),
    (26, 9, NULL, NULL, 3, NULL, 15, 2, 4, 1, 10, 'LZ5070-MN', NULL, 5004, NULL, 'LIENZO-5070', NULL, NULL, NULL, 1),
    (27, 10, NULL, NULL, NULL, NULL, 16, NULL, NULL, 1, 10, 'ALU4060', NULL, 5011, NULL, 'ALU-4060', NULL, NULL, NULL, 3),
    (28, 11, 6, NULL, NULL, NULL, 19, NULL, 1, 20, 10, 'FLMINI-TB', NULL, 1021, NULL, 'FLMINI', NULL, NULL, NULL, 1);

-- A book's codes at every further page count: each one the code of the smallest count with its count, in
-- the retail code too ("FL2020-TD-B-40"); only the code of the smallest count is a product's default. The
-- code of the smallest count keeps its row ID, the others are numbered row ID * 1000 + pages.
WITH RECURSIVE Counts (Product, Pages) AS (
    SELECT ID, NumberOfPagesMin + NumberOfPagesMul FROM Products WHERE ID IN (1, 2, 11)
    UNION ALL
    SELECT Counts.Product, Counts.Pages + Products.NumberOfPagesMul FROM Counts JOIN Products ON
        Products.ID = Counts.Product WHERE Counts.Pages + Products.NumberOfPagesMul <= Products.NumberOfPagesMax)
INSERT INTO LocalProductCodes (ID, Product, Cover, Color, CanvasFrame, Fold, PaperSize, OptionA, PaperSurface,
    NumberOfPages, SequenceNumber, LocalProductCode, LocalProductDescription, ERPMaterial, ERPMaterial4, ITEMID,
    ITEMID2, ITEMID3, ITEMID4, Flags)
SELECT Code.ID * 1000 + Counts.Pages, Code.Product, Code.Cover, Code.Color, Code.CanvasFrame, Code.Fold,
    Code.PaperSize, Code.OptionA, Code.PaperSurface, Counts.Pages, Code.SequenceNumber,
    Code.LocalProductCode || '-' || Counts.Pages, Code.LocalProductDescription, Code.ERPMaterial,
    Code.ERPMaterial4, Code.ITEMID,
    Code.ITEMID2, Code.ITEMID3, Code.ITEMID4, Code.Flags & 1
FROM LocalProductCodes AS Code JOIN Counts ON Counts.Product = Code.Product;
UPDATE LocalProductCodes SET LocalProductCode = LocalProductCode || '-' || NumberOfPages
    WHERE Product IN (1, 2, 11) AND ID < 1000;

-- Materials that bills of materials add to the variants they match (0 matches anything).
INSERT INTO ERPMaterials (ID, ITEMID, ITEMNAME) VALUES
    (1, 'ACOLCHADO', 'Acolchado de tapa'), (2, 'ESTUCHE', 'Estuche de regalo'),
    (3, 'MARCO-NEGRO', 'Marco de madera negro'), (4, 'BARNIZ', 'Barniz protector'),
    (5, 'ESTUCHE-A4', 'Estuche de regalo A4'), (6, 'ESTUCHE-TAZA', 'Estuche de regalo para taza'),
    (7, 'TAZA-NEGRA', 'Taza negra'), (8, 'BASTIDOR-2', 'Bastidor de 2 cm'), (9, 'BASTIDOR-4', 'Bastidor de 4 cm');
-- The material of each sellable variant: its own item, which the order prices and the bill names.
INSERT INTO ERPMaterials (ID, ITEMID, ITEMNAME) VALUES
    (1001, 'FL2020-TD', 'Fotolibro 20x20 tapa dura'), (1002, 'FL2020-TD', 'Fotolibro 20x20 tapa dura'),
    (1003, 'FL2020-TB', 'Fotolibro 20x20 tapa blanda'), (1004, 'FL2020-TA', 'Fotolibro 20x20 tapa acolchada'),
    (1005, 'FL2020-TA', 'Fotolibro 20x20 tapa acolchada'), (1011, 'FLA4-TD', 'Fotolibro A4 tapa dura'),
    (1012, 'FLA4-TB', 'Fotolibro A4 tapa blanda'), (1013, 'FLA4-TD', 'Fotolibro A4 tapa dura'),
    (1021, 'FLMINI', 'Fotolibro mini 10x10'),
    (2001, 'C10X15', 'Copia 10x15'), (2002, 'C10X15', 'Copia 10x15'), (2003, 'C13X18', 'Copia 13x18'),
    (2004, 'C15X20', 'Copia 15x20'), (2005, 'C20X30', 'Copia 20x30'), (2006, 'C20X30', 'Copia 20x30'),
    (2011, 'CPAN10', 'Copia panorámica de 10 cm'), (2012, 'CLIBRE15', 'Copia de largo libre de 15 cm'),
    (3001, 'CAL-A4', 'Calendario de pared A4'), (3002, 'CAL-A3', 'Calendario de pared A3'),
    (3011, 'CAL-MESA', 'Calendario de sobremesa'),
    (4001, 'TAZA', 'Taza personalizada'), (4002, 'TAZA', 'Taza personalizada'),
    (4011, 'PUZZLE-500', 'Puzzle de 500 piezas'),
    (5001, 'LIENZO-3040', 'Lienzo 40x30'), (5002, 'LIENZO-3040', 'Lienzo 40x30'),
    (5003, 'LIENZO-5070', 'Lienzo 70x50'), (5004, 'LIENZO-5070', 'Lienzo 70x50'),
    (5011, 'ALU-4060', 'Foto en aluminio 60x40');
-- Flags: bit 0 priced, bit 1 shown, bit 2 an option. Every row is priced: the customer pays for each.
INSERT INTO BOM (ID, Product, PaperSize, Cover, Color, CanvasFrame, Fold, OptionA, PaperSurface, NumberOfPages,
    ERPMaterial, ITEMID, Flags) VALUES
    (1, 1, NULL, 3, NULL, NULL, NULL, NULL, NULL, NULL, 1, 'ACOLCHADO', 3),
    (2, 2, NULL, NULL, NULL, NULL, NULL, 1, NULL, NULL, 5, 'ESTUCHE-A4', 7),
    (3, 9, NULL, NULL, NULL, 3, NULL, NULL, NULL, NULL, 3, 'MARCO-NEGRO', 3),
    (4, 9, NULL, NULL, NULL, NULL, NULL, 2, NULL, NULL, 4, 'BARNIZ', 1),
    (5, 7, NULL, NULL, 2, NULL, NULL, NULL, NULL, NULL, 7, 'TAZA-NEGRA', 3),
    (7, 9, NULL, NULL, NULL, 1, NULL, NULL, NULL, NULL, 8, 'BASTIDOR-2', 3),
    (8, 9, NULL, NULL, NULL, 2, NULL, NULL, NULL, NULL, 9, 'BASTIDOR-4', 3);
-- The pages of a book beyond its smallest count, one item per count ("PAG-FL2020-40": the 20 pages that a
-- square book of 40 has beyond its first 20), added to the codes of that count.
WITH RECURSIVE Counts (Product, Item, Pages) AS (
    SELECT ID, CASE ID WHEN 1 THEN 'PAG-FL2020' WHEN 2 THEN 'PAG-FLA4' ELSE 'PAG-FLMINI' END,
        NumberOfPagesMin + NumberOfPagesMul FROM Products WHERE ID IN (1, 2, 11)
    UNION ALL
    SELECT Counts.Product, Counts.Item, Counts.Pages + Products.NumberOfPagesMul FROM Counts JOIN Products ON
        Products.ID = Counts.Product WHERE Counts.Pages + Products.NumberOfPagesMul <= Products.NumberOfPagesMax)
INSERT INTO ERPMaterials (ID, ITEMID, ITEMNAME)
SELECT 100000 + Product * 1000 + Pages, Item || '-' || Pages, 'Suplemento por ' || Pages || ' páginas'
FROM Counts;
INSERT INTO BOM (ID, Product, NumberOfPages, ERPMaterial, ITEMID, Flags)
SELECT ID, (ID - 100000) / 1000, (ID - 100000) % 1000, ID, ITEMID, 3 FROM ERPMaterials WHERE ID > 100000;
-- The boxes offered with an order (the gift-box page, which names each by its material): the square book's
-- gift case and the mug's own case. Each is taken there or not at all: no variant of these products carries
-- a case of its own. These cases are not the chain's branded boxes "Caja regalo Brevane color" and "Caja
-- regalo Brevane negra" (materials 8234 and 8233), which the demo does not sell.
INSERT INTO RelatedMaterials (ID, Product, ERPMaterial, SequenceNumber) VALUES (1, 1, 2, 1), (2, 7, 6, 1);

-- Design styles of the automatic layout and the products that offer them. The style settings files of
-- the photo books and of the wall calendar come from data/styles.
INSERT INTO FileResources (ID, Name) VALUES
    (21001, 'Styles\clasico.xml'), (21002, 'Styles\moderno.xml'), (21003, 'Styles\calendario.xml'),
    (21004, 'Styles\clasico-a4.xml'), (21005, 'Styles\copias.xml');
-- The checkout's pictures, drawn by mkcataloguefiles: the shop of the pick-up page, the four pictures that
-- turn while the order is prepared, the parcel of the completion page and the gift box.
INSERT INTO FileResources (ID, Name) VALUES
    (59914, 'Assistant\Pedido\tienda.jpg'), (59915, 'Assistant\Pedido\preparando-1.jpg'),
    (59916, 'Assistant\Pedido\preparando-2.jpg'), (59917, 'Assistant\Pedido\preparando-3.jpg'),
    (59918, 'Assistant\Pedido\preparando-4.jpg'), (59919, 'Assistant\Pedido\enviado.jpg'),
    (59920, 'Assistant\Pedido\estuche.jpg');
-- The wizard's image fill page: how a photo goes onto a print, whole (57840) or filling it (57839); drawn by
-- mkcataloguefiles.
INSERT INTO FileResources (ID, Name) VALUES
    (57839, 'Assistant\Ajuste\estandar.jpg'), (57840, 'Assistant\Ajuste\encajar.jpg');
-- The gift boxes' picture on the page that offers them (the materials ESTUCHE and ESTUCHE-TAZA, entities
-- 29 << 24 | 2 and 29 << 24 | 6).
INSERT INTO EntitiesImages (ID, Entity, FileResource, Flags, SequenceNumber) VALUES (59920, 486539266, 59920, 2, 1),
    (59921, 486539270, 59920, 2, 1);
-- The month design that a new calendar layer of the main window shows (its calendar 3).
INSERT INTO FileResources (ID, Name) VALUES (43354, 'Calendars\Capa.xml');
-- The tips of the help menu's tips window, in the order it shows them (the last one also follows a copy of
-- a layer); the rich-text files come from data/tips.
INSERT INTO FileResources (ID, Name) VALUES
    (9938, 'Tips\ESN\consejo-fotos.rtf'), (9943, 'Tips\ESN\consejo-fondos.rtf'),
    (9946, 'Tips\ESN\consejo-textos.rtf'), (9945, 'Tips\ESN\consejo-copiar.rtf');
INSERT INTO Styles (ID, Name, FileResource, Ratio, RatioMin, RatioMax, RatioPer, NumberOfPages, NumberOfFrames,
    NumberOfFramesH, NumberOfFramesV, FixNumberOfPages, FixNumberOfFrames, Category, Pages, ExcludePages,
    Motor, Color, Border, BorderColor, Flags, CoverTitle, StyleID) VALUES
    (1, 'Clásico', 21001, 1.0, 0.5, 2.0, 0.1, 20, 3, 2, 2, 0, 0, 'boda,viaje', '1,2', '1-2', 'simple', NULL, 0,
        NULL, 0, 'Nuestro álbum', 101),
    (2, 'Moderno', 21002, 1.5, 0.6, 2.5, 0.1, 24, 4, 2, 2, 0, 0, 'viaje', '', '99-', 'mosaico', NULL, 6, NULL, 1,
        NULL, 102),
    (3, 'Calendario sencillo', 21003, 1.0, 1.0, 1.0, 0.1, 13, 1, 1, 1, 1, 1, 'calendario', '', '', 'calendario',
        NULL, 0, NULL, 0, NULL, 201),
    (4, 'Clásico A4', 21004, 1.0, 1.0, 4.0, 0.1, 24, 0, 0, 0, 2, 2, '4', '', '', 'v2', NULL, 0, NULL, 0,
        'Nuestro álbum', 104),
    (5, 'Copias', 21005, 1.0, 1.0, 1.0, 0.1, 0, 0, 0, 0, 0, 0, '', '', '', 'OneOne', NULL, 0, NULL, 0, NULL, 105);
INSERT INTO ProductsStyles (ID, Product, Style) VALUES (1, 1, 1), (2, 1, 2), (3, 2, 1), (4, 5, 3), (5, 6, 3),
    (6, 2, 4), (7, 4, 5), (8, 3, 5);

-- Page names of the wall and the desk calendar and of the photo books' covers.
INSERT INTO Pages (ID, Name, Product, Number) VALUES
    (1, 'Portada', 5, 0), (2, 'Enero', 5, 1), (3, 'Febrero', 5, 2), (4, 'Marzo', 5, 3), (5, 'Abril', 5, 4),
    (6, 'Mayo', 5, 5), (7, 'Junio', 5, 6), (8, 'Julio', 5, 7), (9, 'Agosto', 5, 8), (10, 'Septiembre', 5, 9),
    (11, 'Octubre', 5, 10), (12, 'Noviembre', 5, 11), (13, 'Diciembre', 5, 12);
INSERT INTO Pages (ID, Name, Product, Number) VALUES
    (61, 'Portada', 6, 0), (62, 'Enero', 6, 1), (63, 'Febrero', 6, 2), (64, 'Marzo', 6, 3), (65, 'Abril', 6, 4),
    (66, 'Mayo', 6, 5), (67, 'Junio', 6, 6), (68, 'Julio', 6, 7), (69, 'Agosto', 6, 8), (70, 'Septiembre', 6, 9),
    (71, 'Octubre', 6, 10), (72, 'Noviembre', 6, 11), (73, 'Diciembre', 6, 12);
INSERT INTO Pages (ID, Name, Product, Number) VALUES
    (14, 'Tapas', 1, -1), (15, 'Tapas', 1, -2), (16, 'Tapas', 2, -1), (17, 'Tapas', 2, -2), (18, 'Tapas', 11, -1),
    (19, 'Tapas', 11, -2);

-- The catalogue tree: the root (node 300), one node per family with its products, and the common side-bar
-- categories under node 223 (backgrounds and clip-arts; templates.sql adds the masks, the backgrounds'
-- categories and each product's own side-bar tree).
INSERT INTO Nodes (ID, Name, StringResource, Attributes) VALUES
    (300, 'Catalogo', 20001, NULL),
    (301, 'Fotolibros', 20002, 'text="Elija su fotolibro";Product=1'),
    (302, 'Copias', 20003, 'text="Elija el tamaño de sus copias";Product=3'),
    (303, 'Calendarios', 20004, 'Product=5'),
    (304, 'Regalos', 20005, 'Product=7'),
    (305, 'Decoracion', 20006, 'Product=9'),
    (310, 'Backgrounds', 20010, NULL),
    (311, 'ClipArts', 20011, NULL);
INSERT INTO NodeMembers (ID, Node, Entity, SequenceNumber) VALUES
    (1, 300, 218104109, 1), (2, 300, 218104110, 2), (3, 300, 218104111, 3), (4, 300, 218104112, 4),
    (5, 300, 218104113, 5),
    (10, 301, 16777217, 1), (11, 301, 16777218, 2), (12, 301, 16777227, 3),
    (13, 302, 16777219, 1), (14, 302, 16777220, 2),
    (15, 303, 16777221, 1), (16, 303, 16777222, 2),
    (17, 304, 16777223, 1), (18, 304, 16777224, 2),
    (19, 305, 16777225, 1), (20, 305, 16777226, 2),
    (30, 223, 218104118, 1), (31, 223, 218104119, 2);

-- Shops and pick-up points of the chain: ShippingMethod 0 a shop of the chain, where the order is collected,
-- 8 a pick-up point of the partner network (the two delivery pages list the active ones of "ES").
INSERT INTO Dealers (ID, Name, AddressLine1, AddressLine2, AddressLine3, PostalCode, City, StateOrProvince,
    CountryCode, TelephoneNumber, horario_lv, horario_s, horario_f, observaciones, rotulo, longitud, latitud,
    distrito, ShippingMethod, Release, Active) VALUES
    (1, 'Brevane Centro', 'Calle Mayor 12', NULL, NULL, '28013', 'Madrid', 'Madrid', 'ES', '910000001',
        '10:00-20:30', '10:00-14:00', NULL, NULL, 'BREVANE', -3.7075, 40.4155, 'Centro', 0, 1, 1),
    (2, 'Brevane Triana', 'Calle San Jacinto 40', NULL, NULL, '41010', 'Sevilla', 'Sevilla', 'ES', '954000002',
        '10:00-14:00 y 17:00-20:30', '10:00-14:00', NULL, 'Aparcamiento cercano', 'BREVANE', -6.0031, 37.3840,
        'Triana', 0, 1, 1),
    (3, 'Papelería Delta', 'Avenida del Puerto 7', 'Local 3', NULL, '46023', 'Valencia', 'Valencia', 'ES',
        NULL, '09:30-13:30 y 16:30-20:00', NULL, NULL, 'Punto de recogida', NULL, NULL, NULL, NULL, 8, 1, 1),
    (4, 'Brevane Ribeira', 'Rua Nova 5', NULL, NULL, '4050-123', 'Porto', NULL, 'PT', '220000004', NULL, NULL,
        NULL, 'Cerrada por reforma', 'BREVANE', NULL, NULL, NULL, 0, 1, 0);

INSERT INTO Country (ID, Name, LanguageID, CountryCode, PostalCodeMask, UE, Enabled) VALUES
    (1, 'España', 3082, 'ES', '00000', 1, 1),
    (2, 'Portugal', 2070, 'PT', '0000-000', 1, 1),
    (3, 'Andorra', 1027, 'AD', 'AD000', 0, 1),
    (4, 'Francia', 1036, 'FR', '00000', 1, 0);
INSERT INTO Provinces (ID, Name, PostalCode, Active) VALUES
    (1, 'Álava', '01', 1), (8, 'Barcelona', '08', 1), (28, 'Madrid', '28', 1), (35, 'Las Palmas', '35', 0),
    (38, 'Santa Cruz de Tenerife', '38', 0), (41, 'Sevilla', '41', 1), (46, 'Valencia', '46', 1),
    (50, 'Zaragoza', '50', 1);
INSERT INTO LocationType (ID, Name) VALUES (1, 'País'), (2, 'Comunidad autónoma'), (3, 'Provincia'),
    (4, 'Municipio');

-- The holidays of the calendars: places (a municipality is below what the calendars offer), the holiday
-- definitions by place and the names. TranscodeDateRule: 1 the same day every year, 2 the same weekday of
-- the month, 3 the same distance from Easter, 4 as 1 with the next day (ID2, Date2) when it falls on a
-- Sunday. DayType: 1 public holiday, 2 marked day, 3 personal day.
INSERT INTO Location (ID, ParentID, Name, LocationTypeID) VALUES
    (1, 0, 'España', 1), (2, 1, 'Comunidad de Madrid', 2), (3, 1, 'Cataluña', 2), (4, 1, 'Andalucía', 2),
    (5, 2, 'Madrid', 3), (6, 3, 'Barcelona', 3), (7, 3, 'Girona', 3), (8, 4, 'Sevilla', 3), (9, 4, 'Málaga', 3),
    (10, 5, 'Alcalá de Henares', 4);
INSERT INTO DayType (ID, LocationID, Date, DayType, Priority, TranscodeDateRule, Date2, ID2) VALUES
    (1, 1, '2000-01-01', 1, 1, 1, NULL, NULL), (2, 1, '2000-01-06', 1, 1, 1, NULL, NULL),
    (3, 1, '2000-04-21', 1, 1, 3, NULL, NULL), (4, 1, '2000-05-01', 1, 1, 4, '2000-05-02', 14),
    (5, 1, '2000-08-15', 1, 1, 1, NULL, NULL), (6, 1, '2000-10-12', 1, 1, 1, NULL, NULL),
    (7, 1, '2000-11-01', 1, 1, 1, NULL, NULL), (8, 1, '2000-12-06', 1, 1, 1, NULL, NULL),
    (9, 1, '2000-12-08', 1, 1, 1, NULL, NULL), (10, 1, '2000-12-25', 1, 1, 1, NULL, NULL),
    (11, 2, '2000-05-02', 1, 2, 1, NULL, NULL), (12, 3, '2000-04-23', 2, 2, 1, NULL, NULL),
    (13, 3, '2000-09-11', 1, 2, 1, NULL, NULL), (15, 1, '2000-05-07', 3, 3, 2, NULL, NULL),
    (16, 5, '2000-05-15', 1, 3, 1, NULL, NULL), (17, 4, '2000-02-28', 1, 2, 1, NULL, NULL),
    (18, 3, '2000-12-26', 1, 2, 1, NULL, NULL);
INSERT INTO DayName (ID, LanguageID, Name, ShortName) VALUES
    (1, 3082, 'Año Nuevo', NULL), (2, 3082, 'Epifanía del Señor', 'Reyes'), (3, 3082, 'Viernes Santo', NULL),
    (4, 3082, 'Fiesta del Trabajo', NULL), (5, 3082, 'Asunción de la Virgen', 'Asunción'),
    (6, 3082, 'Fiesta Nacional de España', 'Fiesta Nacional'), (7, 3082, 'Todos los Santos', NULL),
    (8, 3082, 'Día de la Constitución', 'Constitución'), (9, 3082, 'Inmaculada Concepción', 'Inmaculada'),
    (10, 3082, 'Navidad', NULL), (11, 3082, 'Fiesta de la Comunidad de Madrid', NULL),
    (12, 3082, 'Sant Jordi', NULL), (13, 3082, 'Diada Nacional de Catalunya', 'Diada'),
    (14, 3082, 'Lunes siguiente a la Fiesta del Trabajo', 'Traslado 1 mayo'), (15, 3082, 'Día de la Madre', NULL),
    (16, 3082, 'San Isidro', NULL), (17, 3082, 'Día de Andalucía', NULL), (18, 3082, 'Sant Esteve', NULL);

-- Page numbers: text formats (Color: red in the low byte) and placements.
INSERT INTO PageNumberFormats (ID, Name, Value, FontFamily, FontSize, FontStyle, Color, StyledSettings) VALUES
    (1, 'Número', '%1', 'Arial', 10, 0, 0, 0),
    (2, 'Página y número', 'Página %1', 'Arial', 12, 0, 4210752, 0),
    (3, 'Entre guiones', '- %1 -', 'Times New Roman', 11, 2, 255, 0);
INSERT INTO PageNumberStyles (ID, Name, Position, Alignment, SequenceNumber) VALUES
    (1, 'Sin numeración', 0, 0, 0), (2, 'Abajo, centrado', 2, 0, 10), (3, 'Abajo, exterior', 2, 1, 20),
    (4, 'Abajo, interior', 2, 2, 30), (5, 'Arriba, exterior', 1, 1, 40);
