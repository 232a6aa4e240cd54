-- The rows every catalogue carries. Products, options, layouts and the rest come with the catalogue data.
INSERT INTO Params (ID, Value) VALUES (1, 24), (2, 145);

-- Fixed nodes of the catalogue tree: the frame-box masks and the common side-bar categories.
INSERT INTO Nodes (ID, Name, StringResource, Attributes) VALUES
    (222, 'Máscaras', NULL, NULL),
    (223, 'Categorías', NULL, NULL);
