-- What the new-project wizard shows of the demo catalogue: the folded leaflets and flyers of the digital
-- printing family, the catalogue trees of the wizard (families and products, covers, design styles, numbers
-- of pages), the pictures of products and options, help pages and the product templates of the products
-- with a information sheet. The pictures and templates are drawn and written by tools/mkcataloguefiles
-- from the names given here. Packed entity ids are class id * 16777216 + row ID: products 1, covers 2,
-- colours 3, canvas frames 4, design styles 7, paper sizes 9, nodes 13, folds 25, options 33.

-- Pictures and files of the wizard itself: the information button, the page dots, the brand band and the
-- legend of the information sheet, the pictures of the cover dialog's list, the product templates.
INSERT INTO FileResources (ID, Name) VALUES
    (9512, 'Assistant\Iconos\marca.png'),
    (43126, 'Assistant\Iconos\nivel-abierto.png'),
    (43127, 'Assistant\Iconos\nivel.png'),
    (48283, 'Assistant\Iconos\puntos.png'),
    (52611, 'Assistant\Iconos\leyenda.png'),
    (53649, 'Assistant\Iconos\informacion.png'),
    (22001, 'Templates\Product0007.Qrv'),
    (22002, 'Templates\Product0009.Qrv'),
    (22003, 'Templates\Product0012.Qrv'),
    (22004, 'Templates\Product0013.Qrv');

-- Folded leaflets: three folds of one, two and three folding lines on panels of 99 x 210 mm. A fold's
-- value: columns, rows, column and row reductions (tenths of a millimetre), then the page numbers of even
-- and odd sheets (an odd sheet is the back: its columns mirrored). The tríptico is rolled: outside, the
-- panel on the left (page 5) folds in under the back (6) and the front (1), so it is 2 mm narrower.
INSERT INTO LeafletFolds (ID, Name, Thumbnail, Value) VALUES
    (21, 'Díptico', 22250, X'020000000100000000000000000000000000000004000000010000000200000003000000'),
    (22, 'Tríptico', 22251, X'030000000100000014000000000000000000000000000000050000000600000001000000020000000300000004000000'),
    (23, 'Cuadríptico', 22252, X'040000000100000000000000000000000000000000000000000000000700000008000000010000000200000003000000040000000500000006000000');

INSERT INTO PaperSizes (ID, Name, HORZSIZE, VERTSIZE, Width, Height, PixelsPerInch, ImageFillFlag,
    PrintAspectRatioPAR, SequenceNumber, Flags) VALUES
    (17, 'Panel de %2 x %1 cm', 99, 210, 1169, 2482, 300, 0, 0, 10, 1),
    (18, 'A5 %2 x %1 cm', 148, 210, 1748, 2480, 300, 0, 0, 10, 1);

-- Folded leaflets (prices from 10 to 100 copies in steps of 5) and flyers printed on one or both sides,
-- ordered as the lab's books are (work type 84): pages, a fold. Flags: bit 9 product sheet.
INSERT INTO Products (ID, Name, HORZSIZE, VERTSIZE, Width, Height, PixelsPerInch, Bleed, PageNumberFirst,
    PageNumberLast, NumberOfPagesMin, NumberOfPagesMax, NumberOfPagesMul, Template, DefaultLocalProductCode,
    QuantityMin, QuantityMax, QuantityMul, WorkType, ProcessPriority, Flags, Stockers, Border, Description,
    Properties) VALUES
    (12, 'Folleto plegado', 99, 210, 1169, 2482, 300, 29, 1, 0, 2, 2, 0, 22003, 29, 10, 100, 5, 84, 3, 512, NULL,
        '0', 20111, 20113),
    (13, 'Flyer A5', 148, 210, 1748, 2480, 300, 30, 1, 0, 1, 2, 1, 22004, 32, 25, 1000, 25, 84, 3, 512, NULL,
        '0', 20112, 20114);
UPDATE Products SET Template = 22001 WHERE ID = 7;
UPDATE Products SET Template = 22002 WHERE ID = 9;

-- A flyer's page count is its sides: its variants say so in their descriptions, as a description built from
-- the fields names no count for a product that may be a single page.
INSERT INTO LocalProductCodes (ID, Product, Cover, Color, CanvasFrame, Fold, PaperSize, OptionA, PaperSurface,
    NumberOfPages, SequenceNumber, LocalProductCode, LocalProductDescription, ERPMaterial, ERPMaterial4, ITEMID,
    ITEMID2, ITEMID3, ITEMID4, Flags) VALUES
    (29, 12, NULL, NULL, NULL, 22, 17, NULL, 3, 2, 10, 'FOLL-TRI', NULL, 6001, NULL, 'FOLLETO-TRI', NULL, NULL, NULL, 3),
    (30, 12, NULL, NULL, NULL, 21, 17, NULL, 3, 2, 20, 'FOLL-DIP', NULL, 6002, NULL, 'FOLLETO-DIP', NULL, NULL, NULL, 1),
    (31, 12, NULL, NULL, NULL, 23, 17, NULL, 3, 2, 30, 'FOLL-CUA', NULL, 6003, NULL, 'FOLLETO-CUA', NULL, NULL, NULL, 1),
    (32, 13, NULL, NULL, NULL, NULL, 18, NULL, 3, 1, 10, 'FLYA5-1', 'Flyer A5 14,8 x 21,0 cm Estucado seda, una cara', 6011, NULL, 'FLYER-A5', NULL, NULL, NULL, 3),
    (33, 13, NULL, NULL, NULL, NULL, 18, NULL, 3, 2, 20, 'FLYA5-2', 'Flyer A5 14,8 x 21,0 cm Estucado seda, dos caras', 6012, NULL, 'FLYER-A5', NULL, NULL, NULL, 1);
INSERT INTO ERPMaterials (ID, ITEMID, ITEMNAME) VALUES
    (6001, 'FOLLETO-TRI', 'Folleto tríptico'), (6002, 'FOLLETO-DIP', 'Folleto díptico'),
    (6003, 'FOLLETO-CUA', 'Folleto cuadríptico'), (6011, 'FLYER-A5', 'Flyer A5'), (6012, 'FLYER-A5', 'Flyer A5'),
    (6013, 'REVERSO-A5', 'Impresión del reverso');
-- A flyer printed on both sides pays its second side.
INSERT INTO BOM (ID, Product, NumberOfPages, ERPMaterial, ITEMID, Flags) VALUES (10, 13, 2, 6013, 'REVERSO-A5', 3);

-- The catalogue of the wizard: the root, the six families and their products. Rows are nodes named "Item";
-- a menu of buttons shows its members as tiles.
INSERT INTO Nodes (ID, Name, StringResource, Attributes) VALUES
    (2741, 'Item', 20400, NULL),
    (2742, 'Item', 20401, 'text=20410'),
    (2743, 'Item', 20402, 'text=20411'),
    (2744, 'Item', NULL, 'Product=1;Style="1,2"'),
    (2745, 'Item', NULL, 'Product=2;Cover="4,5"'),
    (2746, 'Item', 20403, 'text=20412'),
    (2747, 'Button', 20415, 'Product=1;Cover=3;Color="3,4"'),
    (2748, 'Button', NULL, 'Product=2'),
    (2749, 'Button', NULL, 'Product=11'),
    (2750, 'Item', NULL, 'Product=11'),
    (2771, 'Item', 20404, 'text=20413'),
    (2772, 'Item', NULL, 'Product=3'),
    (2773, 'Item', NULL, 'Product=4'),
    (2805, 'Item', 20405, 'text=20414'),
    (2806, 'Item', 20406, NULL),
    (2807, 'Button', NULL, 'Product=12'),
    (2808, 'Button', NULL, 'Product=13'),
    (2809, 'Item', NULL, 'Product=12;image="folleto.html"'),
    (2810, 'Item', NULL, 'Product=13;NumberOfPages=1'),
    (2954, 'Item', 20407, 'text=20416'),
    (2955, 'Item', NULL, 'Product=7'),
    (2956, 'Item', NULL, 'Product=8'),
    (3171, 'Item', 20408, 'text=20417'),
    (3172, 'Item', NULL, 'Product=5'),
    (3173, 'Item', NULL, 'Product=6'),
    (7866, 'Item', 20409, 'text=20418'),
    (7867, 'Item', NULL, 'Product=9;CanvasFrame="1,2,3"'),
    (7868, 'Item', NULL, 'Product=10'),
    -- Covers.
    (3751, 'Item', 20420, NULL),
    (3752, 'Item', 20421, NULL),
    (3753, 'Item', 20423, 'Cover=1'),
    (3754, 'Item', 20424, 'Cover=2'),
    (3755, 'Item', 20425, 'Cover=3;Product="1"'),
    (3756, 'Item', 20422, NULL),
    (3757, 'Button', 20423, 'Cover=1'),
    (3758, 'Button', 20424, 'Cover=2'),
    -- The covers of the A4 and the mini book, each of its book's size.
    (3759, 'Item', 20423, 'Cover=4'),
    (3760, 'Item', 20424, 'Cover=5'),
    (3761, 'Item', 20424, 'Cover=6'),
    -- Design styles: a leaf names its style twice, as the style and as the source of its row text. Its own
    -- text describes the style: without it the detail frame would read "Cover" as a book cover and show
    -- that cover's description.
    (3426, 'Item', 20430, NULL),
    (3427, 'Item', NULL, 'Style=1;Cover=1;Text=20432'),
    (3428, 'Item', NULL, 'Style=2;Cover=2;Text=20433'),
    (3429, 'Item', NULL, 'Style=4;Cover=4;Text=20434'),
    (3430, 'Item', 20431, 'Product="5,6"'),
    (3431, 'Item', NULL, 'Style=3;Cover=3;Text=20435'),
    -- Numbers of pages.
    (2887, 'Item', 20440, NULL),
    (2888, 'Item', 20441, 'NumberOfPages=1;Text=20443'),
    (2889, 'Item', 20442, 'NumberOfPages=2;Text=20444'),
    -- The paper sizes of the canvas in groups.
    (2900, 'Lienzo', NULL, NULL),
    (2901, 'PaperSizes', 20028, NULL),
    (2902, 'Node', 20450, NULL),
    (2903, 'Node', 20451, NULL),
    (2904, 'Node', NULL, 'PaperSize=14'),
    (2905, 'Node', NULL, 'PaperSize=15');
INSERT INTO NodeMembers (ID, Node, Entity, SequenceNumber) VALUES
    (1000, 2741, 218106550, 1), (1001, 2741, 218106579, 2), (1002, 2741, 218106613, 3), (1003, 2741, 218106762, 4), (1004, 2741, 218106979, 5), (1005, 2741, 218111674, 6),
    (1006, 2742, 218106551, 1), (1007, 2742, 218106554, 2), (1008, 2742, 218106558, 3),
    (1009, 2743, 218106552, 1), (1010, 2743, 218106553, 2),
    (1011, 2746, 218106555, 1), (1012, 2746, 218106556, 2), (1013, 2746, 218106557, 3),
    (1014, 2771, 218106580, 1), (1015, 2771, 218106581, 2),
    (1016, 2805, 218106617, 1), (1017, 2805, 218106614, 2), (1018, 2805, 218106618, 3),
    (1019, 2806, 218106615, 1), (1020, 2806, 218106616, 2),
    (1021, 2954, 218106763, 1), (1022, 2954, 218106764, 2),
    (1023, 3171, 218106980, 1), (1024, 3171, 218106981, 2),
    (1025, 7866, 218111675, 1), (1026, 7866, 218111676, 2),
    (1027, 3751, 218107560, 1), (1028, 3751, 218107564, 2),
    (1029, 3752, 218107561, 1), (1030, 3752, 218107562, 2), (1031, 3752, 218107563, 3),
    (1032, 3756, 218107565, 1), (1033, 3756, 218107566, 2),
    (1034, 3426, 218107235, 1), (1035, 3426, 218107236, 2), (1036, 3426, 218107237, 3), (1037, 3426, 218107238, 4),
    (1038, 3430, 218107239, 1),
    (1039, 2887, 218106696, 1), (1040, 2887, 218106697, 2),
    (1041, 2900, 218106709, 1),
    (1042, 2901, 218106710, 1), (1043, 2901, 218106711, 2),
    (1044, 2902, 218106712, 1),
    (1045, 2903, 218106713, 1),
    (1047, 3752, 218107567, 4), (1048, 3752, 218107568, 5), (1049, 3752, 218107569, 6);
-- The canvas's paper-size groups are a category of its side-bar tree (written by the templates' script).
INSERT INTO NodeMembers (ID, Node, Entity, SequenceNumber) SELECT 1046, Stockers, 218106709, 100 FROM Products WHERE ID = 9;

-- The help page of the folded leaflet's node.
INSERT INTO FileResources (ID, Name) VALUES (22290, 'Assistant\ESN\folleto.html');
-- The picture the print size page shows when the prints are not one photo.
INSERT INTO FileResources (ID, Name) VALUES (43088, 'Assistant\Productos\copias-muestra.jpg');
INSERT INTO _AssistantFilesHTML (ID, Title, image, Description, Characteristics) VALUES
    (22290, 'Folleto plegado', 22112,
     '<p>Folletos plegados en <b>díptico, tríptico o cuadríptico</b> sobre papel estucado de 170 g.</p>',
     '<ul><li>Panel de 9,9 x 21 cm</li><li>Papel estucado seda</li><li>Impresión a doble cara</li></ul>');

-- Pictures of the wizard, named after what they show. Folders: Productos (the detail pictures of a product),
-- Mosaicos (its tile), Tapas, Colores, Bastidores, Plegados, Opciones, Estilos, Paginas, Grupos.
INSERT INTO FileResources (ID, Name) VALUES
    (22100, 'Assistant\Productos\fotolibro-1.jpg'), (22101, 'Assistant\Productos\fotolibro-2.jpg'),
    (22102, 'Assistant\Productos\fotolibro-3.jpg'), (22103, 'Assistant\Productos\fotolibro-4.jpg'),
    (22104, 'Assistant\Productos\copias-1.jpg'), (22105, 'Assistant\Productos\copias-2.jpg'),
    (22106, 'Assistant\Productos\calendario-1.jpg'), (22107, 'Assistant\Productos\sobremesa-1.jpg'),
    (22108, 'Assistant\Productos\taza-1.jpg'), (22109, 'Assistant\Productos\puzzle-1.jpg'),
    (22110, 'Assistant\Productos\lienzo-1.jpg'), (22111, 'Assistant\Productos\aluminio-1.jpg'),
    (22112, 'Assistant\Productos\folleto-1.jpg'), (22113, 'Assistant\Productos\folleto-2.jpg'),
    (22114, 'Assistant\Productos\flyer-1.jpg'), (22115, 'Assistant\Productos\fotolibro-5.jpg'),
    (22150, 'Assistant\Mosaicos\fotolibro-1.jpg'), (22151, 'Assistant\Mosaicos\fotolibro-2.jpg'),
    (22152, 'Assistant\Mosaicos\copias-1.jpg'), (22153, 'Assistant\Mosaicos\copias-2.jpg'),
    (22154, 'Assistant\Mosaicos\calendario-1.jpg'), (22155, 'Assistant\Mosaicos\sobremesa-1.jpg'),
    (22156, 'Assistant\Mosaicos\taza-1.jpg'), (22157, 'Assistant\Mosaicos\puzzle-1.jpg'),
    (22158, 'Assistant\Mosaicos\lienzo-1.jpg'), (22159, 'Assistant\Mosaicos\aluminio-1.jpg'),
    (22160, 'Assistant\Mosaicos\folleto-1.jpg'), (22161, 'Assistant\Mosaicos\flyer-1.jpg'),
    (22162, 'Assistant\Mosaicos\fotolibro-3.jpg'), (22163, 'Assistant\Mosaicos\fotolibro-5.jpg'),
    (22200, 'Assistant\Tapas\tapa-dura.jpg'), (22201, 'Assistant\Tapas\tapa-blanda.jpg'),
    (22202, 'Assistant\Tapas\tapa-acolchada.jpg'),
    (22210, 'Assistant\Colores\blanco.jpg'), (22211, 'Assistant\Colores\negro.jpg'),
    (22212, 'Assistant\Colores\lino-gris.jpg'), (22213, 'Assistant\Colores\burdeos.jpg'),
    (22220, 'Assistant\Bastidores\bastidor-2.jpg'), (22221, 'Assistant\Bastidores\bastidor-4.jpg'),
    (22222, 'Assistant\Bastidores\marco-negro.jpg'),
    (22230, 'Assistant\Opciones\estuche.jpg'), (22231, 'Assistant\Opciones\barniz.jpg'),
    (22240, 'Assistant\Estilos\clasico.jpg'), (22241, 'Assistant\Estilos\moderno.jpg'),
    (22242, 'Assistant\Estilos\calendario.jpg'), (22243, 'Assistant\Estilos\clasico-a4.jpg'),
    (22250, 'Assistant\Plegados\diptico.jpg'), (22251, 'Assistant\Plegados\triptico.jpg'),
    (22252, 'Assistant\Plegados\cuadriptico.jpg'),
    (22260, 'Assistant\Paginas\una.jpg'), (22261, 'Assistant\Paginas\dos.jpg'),
    (22270, 'Assistant\Grupos\albumes.jpg'), (22271, 'Assistant\Grupos\especiales.jpg'),
    (22272, 'Assistant\Grupos\copias.jpg'), (22273, 'Assistant\Grupos\imprenta.jpg'),
    (22274, 'Assistant\Grupos\tapas.jpg'), (22275, 'Assistant\Grupos\regalos.jpg'),
    (22276, 'Assistant\Grupos\calendarios.jpg'), (22277, 'Assistant\Grupos\decoracion.jpg');

UPDATE Covers SET Thumbnail = 22200 WHERE ID IN (1, 4);
UPDATE Covers SET Thumbnail = 22201 WHERE ID IN (2, 5, 6);
UPDATE Covers SET Thumbnail = 22202 WHERE ID = 3;
UPDATE Colors SET Thumbnail = 22210 WHERE ID = 1;
UPDATE Colors SET Thumbnail = 22211 WHERE ID = 2;
UPDATE Colors SET Thumbnail = 22212 WHERE ID = 3;
UPDATE Colors SET Thumbnail = 22213 WHERE ID = 4;
UPDATE CanvasFrames SET Thumbnail = 22220 WHERE ID = 1;
UPDATE CanvasFrames SET Thumbnail = 22221 WHERE ID = 2;
UPDATE CanvasFrames SET Thumbnail = 22222 WHERE ID = 3;

-- Flags: bit 0 shown in the detail frames, bit 1 on tiles.
INSERT INTO EntitiesImages (ID, Entity, FileResource, Flags, SequenceNumber) VALUES
    (60001, 16777217, 22100, 1, 1), (60002, 16777217, 22101, 1, 2), (60003, 16777217, 22102, 1, 3),
    (60004, 16777217, 22150, 2, 1),
    (60005, 16777218, 22103, 1, 1), (60006, 16777218, 22151, 2, 1),
    (60007, 16777219, 22104, 1, 1), (60008, 16777219, 22152, 2, 1),
    (60009, 16777220, 22105, 1, 1), (60010, 16777220, 22153, 2, 1),
    (60011, 16777221, 22106, 1, 1), (60012, 16777221, 22154, 2, 1),
    (60013, 16777222, 22107, 1, 1), (60014, 16777222, 22155, 2, 1),
    (60015, 16777223, 22108, 1, 1), (60016, 16777223, 22156, 2, 1),
    (60017, 16777224, 22109, 1, 1), (60018, 16777224, 22157, 2, 1),
    (60019, 16777225, 22110, 1, 1), (60020, 16777225, 22158, 2, 1),
    (60021, 16777226, 22111, 1, 1), (60022, 16777226, 22159, 2, 1),
    (60023, 16777227, 22115, 1, 1), (60024, 16777227, 22163, 2, 1),
    (60025, 16777228, 22112, 1, 1), (60026, 16777228, 22113, 1, 2), (60027, 16777228, 22160, 2, 1),
    (60028, 16777229, 22114, 1, 1), (60029, 16777229, 22161, 2, 1),
    -- The padded book's button has a picture of its own.
    (60030, 218106555, 22162, 2, 1),
    -- Covers in the detail frames.
    (60031, 33554433, 22200, 1, 1), (60032, 33554434, 22201, 1, 1), (60033, 33554435, 22202, 1, 1),
    (60055, 33554436, 22200, 1, 1), (60056, 33554437, 22201, 1, 1), (60057, 33554438, 22201, 1, 1),
    -- Options.
    (60034, 553648129, 22230, 3, 1), (60035, 553648130, 22231, 3, 1),
    -- Style leaves.
    (60036, 218107235, 22240, 1, 1), (60037, 218107236, 22241, 1, 1), (60038, 218107237, 22243, 1, 1),
    (60039, 218107239, 22242, 1, 1),
    -- Numbers of pages.
    (60040, 218106696, 22260, 2, 1), (60041, 218106697, 22261, 2, 1),
    -- Groups of the catalogue.
    (60042, 218106550, 22270, 1, 1), (60043, 218106554, 22271, 1, 1), (60044, 218106579, 22272, 1, 1),
    (60045, 218106613, 22273, 1, 1), (60046, 218107560, 22274, 1, 1), (60047, 218106551, 22270, 1, 1),
    (60048, 218107564, 22274, 1, 1), (60049, 218106614, 22273, 1, 1), (60050, 218107238, 22242, 1, 1),
    -- The gifts', the calendars' and the wall decoration's families.
    (60058, 218106762, 22275, 1, 1), (60059, 218106979, 22276, 1, 1), (60060, 218111674, 22277, 1, 1);

-- The tiles of the paper size page (the wall calendar's and the canvas's sizes): each size drawn at one scale
-- with the rest, named after the product and the size in millimetres. Paper sizes are class 9.
INSERT INTO FileResources (ID, Name) VALUES
    (22280, 'Assistant\Formatos\calendario-210x297.jpg'), (22281, 'Assistant\Formatos\calendario-297x420.jpg'),
    (22282, 'Assistant\Formatos\lienzo-400x300.jpg'), (22283, 'Assistant\Formatos\lienzo-700x500.jpg');
INSERT INTO EntitiesImages (ID, Entity, FileResource, Flags, SequenceNumber) VALUES
    (60051, 150994953, 22280, 2, 1), (60052, 150994954, 22281, 2, 1), (60053, 150994958, 22282, 2, 1),
    (60054, 150994959, 22283, 2, 1);
