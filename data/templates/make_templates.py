#!/usr/bin/env python3
"""Writes the descriptions of the demo layout templates, frame masks, product masks and backgrounds (the
JSON files beside this script, which mklayout turns into the install tree's files, each shown item with its
".thumb" beside it) and their catalogue rows (data/catalogue/templates.sql): the files, the templates,
masks and backgrounds with their thumbnails, and the products' side-bar trees. Run it again after changing
a design here; the output is committed.

Templates are in tenths of a millimetre (254 pixels per inch). Page categories: 0 any page, 1 front
cover, 2 back cover, 3 first page, 4 inner page, 5 last page.
"""
import json
import os
import re
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SQL = os.path.join(HERE, '..', 'catalogue', 'templates.sql')
STRINGS = os.path.join(HERE, '..', 'catalogue', 'strings.xml')

FIRST_FILE_ID = 20000
FIRST_THUMB_FILE_ID = 60000
FIRST_BACKGROUND_FILE_ID = 23000
FIRST_OPTION_FILE_ID = 23500
FIRST_LAYOUT_ID = 1000
FIRST_FRAME_MASK_ID = 100
FIRST_BACKGROUND_ID = 100
FIRST_NODE_ID = 400
FIRST_NODE_MEMBER_ID = 40000
FIRST_STRING_ID = 20020
LAST_STRING_ID = 20099  # the side-bar texts' range of strings.xml, rewritten below

files = []      # (id, catalogue name)
thumbs = []     # (id, catalogue name)
layouts = []    # sql rows
frame_masks = []
product_masks = []
backgrounds = []
layouts_by_folder = {}  # folder: [(layout id, file name, page categories)]


def write_json(relative, data):
    path = os.path.join(HERE, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w', encoding='utf-8') as f:
        json.dump(data, f, ensure_ascii=False, indent=1)
        f.write('\n')


def add_file(relative_json, extension):
    name = os.path.splitext(relative_json)[0] + '.' + extension
    file_id = FIRST_FILE_ID + len(files)
    files.append((file_id, name.replace('/', '\\')))
    return file_id


def add_thumb(relative_json):
    """The ".thumb" that mklayout writes beside the file of a shown item."""
    name = os.path.splitext(relative_json)[0] + '.thumb'
    file_id = FIRST_THUMB_FILE_ID + len(thumbs)
    thumbs.append((file_id, name.replace('/', '\\')))
    return file_id


def blob(values):
    return "X'" + struct.pack('<%di' % len(values), *values).hex().upper() + "'"


def sql_text(text):
    return "'" + text.replace("'", "''") + "'"


# ---- Frame masks -----------------------------------------------------------------------------------

def shape_picture(w, h, shapes):
    return {'width': w, 'height': h, 'fill': '#FF000000', 'shapes': shapes}


def mask(name, title, w, h, shapes, frame=None, decoration=None):
    data = {'kind': 'mask', 'width': w, 'height': h, 'frame': frame or [0, 0, w, h],
            'bounds': [0, 0, w, h], 'shape': shape_picture(w, h, shapes)}
    if decoration:
        data['decoration'] = decoration
    relative = 'Masks/%s.json' % name
    write_json(relative, data)
    file_id = add_file(relative, 'mask')
    frame_masks.append((FIRST_FRAME_MASK_ID + len(frame_masks), title, add_thumb(relative), file_id, w, h))
    return relative


WHITE = '#FFFFFFFF'
MASKS = {
    'ovalo': mask('ovalo', 'Óvalo', 800, 600, [{'type': 'ellipse', 'rect': [0, 0, 800, 600], 'color': WHITE}]),
    'circulo': mask('circulo', 'Círculo', 600, 600, [{'type': 'ellipse', 'rect': [0, 0, 600, 600], 'color': WHITE}]),
    'redondeado': mask('redondeado', 'Esquinas redondeadas', 800, 600,
                       [{'type': 'roundrect', 'rect': [0, 0, 800, 600], 'radius': 90, 'color': WHITE}]),
    'corazon': mask('corazon', 'Corazón', 600, 560, [{'type': 'heart', 'rect': [10, 10, 590, 550], 'color': WHITE}]),
    'estrella': mask('estrella', 'Estrella', 600, 600, [{'type': 'star', 'rect': [0, 0, 600, 600], 'color': WHITE}]),
    # A shape with a drawn frame over it: the photo shows through the window.
    'marco-dorado': mask('marco-dorado', 'Marco dorado', 800, 600,
                         [{'type': 'rect', 'rect': [40, 40, 760, 560], 'color': WHITE}],
                         frame=[60, 60, 740, 540],
                         decoration={'width': 800, 'height': 600, 'fill': '#00000000', 'shapes': [
                             {'type': 'rect', 'rect': [20, 20, 780, 580], 'color': '#00000000',
                              'pen': '#FFC9A227', 'penWidth': 44},
                             {'type': 'rect', 'rect': [52, 52, 748, 548], 'color': '#00000000',
                              'pen': '#FF8A6A12', 'penWidth': 6}]}),
}


# ---- Product masks ---------------------------------------------------------------------------------

def product_mask(name, product, w, h, shapes, paper_size=None, canvas_frame=None):
    relative = 'ProductMasks/%s.json' % name
    write_json(relative, {'kind': 'png', 'picture': {'width': w, 'height': h, 'fill': '#00000000',
                                                      'alpha': True, 'shapes': shapes}})
    file_id = add_file(relative, 'png')
    product_masks.append((len(product_masks) + 1, product, paper_size, canvas_frame, file_id, w, h))


SHADE = '#60000000'
# The mug: the strip under the handle, which is not printed, and a thin guide at the wrap's seam.
product_mask('taza', 7, 1000, 425, [
    {'type': 'rect', 'rect': [440, 0, 560, 425], 'color': SHADE},
    {'type': 'rect', 'rect': [0, 0, 4, 425], 'color': '#A0FF0000'},
    {'type': 'rect', 'rect': [996, 0, 1000, 425], 'color': '#A0FF0000'}])
# The puzzle: the cut lines of a 5 x 4 grid.
product_mask('puzzle', 8, 800, 600,
             [{'type': 'rect', 'rect': [x * 160 - 1, 0, x * 160 + 1, 600], 'color': '#80FFFFFF'} for x in range(1, 5)] +
             [{'type': 'rect', 'rect': [0, y * 150 - 1, 800, y * 150 + 1], 'color': '#80FFFFFF'} for y in range(1, 4)])
# The canvas: the band that wraps round a 2 cm and a 4 cm stretcher.
for canvas_frame, band in ((1, 25), (2, 45)):
    product_mask('lienzo-%d' % canvas_frame, 9, 800, 600, [
        {'type': 'rect', 'rect': [0, 0, 800, band], 'color': SHADE},
        {'type': 'rect', 'rect': [0, 600 - band, 800, 600], 'color': SHADE},
        {'type': 'rect', 'rect': [0, band, band, 600 - band], 'color': SHADE},
        {'type': 'rect', 'rect': [800 - band, band, 800, 600 - band], 'color': SHADE}],
        canvas_frame=canvas_frame)


# ---- Layout templates ------------------------------------------------------------------------------

def box(rect, **extra):
    layer = {'type': 'frame', 'rect': [int(round(v)) for v in rect]}
    layer.update(extra)
    return layer


def text(rect, words, size, name=None, alignment=1, rotation=0):
    # Characters beyond ASCII as RTF escapes of their Windows-1252 byte.
    escaped = ''.join(c if ord(c) < 128 else "\\'%02x" % c.encode('cp1252')[0] for c in words)
    rtf = '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Oswald;}}\\qc\\f0\\fs%d %s\\par}' % (size * 2, escaped)
    layer = {'type': 'text', 'rect': [int(round(v)) for v in rect], 'rtf': rtf, 'alignment': alignment,
             'font': {'name': 'Oswald', 'height': -size * 10, 'color': '#FF303030'}, 'rotation': rotation}
    if name:
        layer['name'] = name
    return layer


def background(w, h, colour):
    return {'type': 'box', 'rect': [0, 0, w, h], 'flags': 64 | 32 | 4, 'color': colour}


def grid(x, y, w, h, cols, rows, gap):
    cw = (w - gap * (cols - 1)) / cols
    ch = (h - gap * (rows - 1)) / rows
    return [box([x + c * (cw + gap), y + r * (ch + gap), x + c * (cw + gap) + cw, y + r * (ch + gap) + ch])
            for r in range(rows) for c in range(cols)]


# One-page designs: (file name, title, layers of a page x, y, w, h).
def page_designs(w, h):
    m = min(w, h) * 0.06
    g = min(w, h) * 0.03
    iw, ih = w - 2 * m, h - 2 * m
    return [
        ('1-foto-completa', '1 foto a sangre', [box([0, 0, w, h], fill=1)]),
        ('1-foto-margen', '1 foto con margen', [box([m, m, w - m, h - m])]),
        ('1-foto-texto', '1 foto y texto', [box([m, m, w - m, m + ih * 0.8]),
                                            text([m, m + ih * 0.82, w - m, h - m], 'Escriba aquí', 18)]),
        ('2-fotos', '2 fotos', grid(m, m, iw, ih, 2 if w >= h else 1, 1 if w >= h else 2, g)),
        ('3-fotos', '3 fotos', [box([m, m, m + iw * 0.6, h - m])] +
         grid(m + iw * 0.6 + g, m, iw * 0.4 - g, ih, 1, 2, g)),
        ('4-fotos', '4 fotos', grid(m, m, iw, ih, 2, 2, g)),
        ('ovalo', 'Foto en óvalo', [box([w * 0.15, h * 0.15, w * 0.85, h * 0.85], mask=MASKS['ovalo'])]),
        ('marco', 'Foto con marco', [box([m, m, w - m, h - m], mask=MASKS['marco-dorado'])]),
    ]


def layout(relative, title, w, h, pages, layers, colour='#FFFFFFFF', auto_rotate=True):
    data = {'kind': 'layout', 'name': title, 'width': int(w), 'height': int(h), 'ppi': 254,
            'color': colour, 'transparent': colour == '#FFFFFFFF', 'autoRotate': auto_rotate,
            'pages': [{'rect': [int(v) for v in rect], 'category': cat} for rect, cat in pages],
            'layers': layers}
    write_json(relative, data)
    file_id = add_file(relative, 'lay')
    rects = [v for rect, _ in pages for v in (int(v) for v in rect)]
    colour_int = int(colour[3:5], 16) | int(colour[5:7], 16) << 8 | int(colour[7:9], 16) << 16
    layout_id = FIRST_LAYOUT_ID + len(layouts)
    layouts.append((layout_id, title, file_id, add_thumb(relative), int(w), int(h), colour_int,
                    1 if data['transparent'] else 0, 1 if auto_rotate else 0, len(pages), len(layers),
                    blob(rects), blob([cat for _, cat in pages])))
    folder, name = relative.split('/')[1:3]
    layouts_by_folder.setdefault(folder, []).append((layout_id, os.path.splitext(name)[0],
                                                    [cat for _, cat in pages]))


def relative_json(folder, name):
    # The masks are named from the templates' folder.
    return 'Layouts/%s/%s.json' % (folder, name)


def fix_mask_paths(layers):
    for layer in layers:
        if 'mask' in layer:
            layer['mask'] = '../../' + layer['mask']
    return layers


def photo_book(folder, label, pw, ph):
    """Inner pages, first and last pages, spreads and covers of a photo book with pw x ph pages."""
    for name, title, layers in page_designs(pw, ph):
        layout(relative_json(folder, 'pagina-' + name), '%s · %s' % (label, title), pw, ph,
               [([0, 0, pw, ph], 4)], fix_mask_paths(layers))
    m = min(pw, ph) * 0.08
    layout(relative_json(folder, 'primera-pagina'), '%s · Primera página' % label, pw, ph, [([0, 0, pw, ph], 3)],
           [text([m, ph * 0.1, pw - m, ph * 0.3], 'Nuestro álbum', 32, name='%TITLE%'),
            box([pw * 0.2, ph * 0.35, pw * 0.8, ph - m])])
    layout(relative_json(folder, 'ultima-pagina'), '%s · Última página' % label, pw, ph, [([0, 0, pw, ph], 5)],
           [box([pw * 0.25, ph * 0.2, pw * 0.75, ph * 0.6]), text([m, ph * 0.7, pw - m, ph * 0.85], 'Fin', 28)])
    sw = 2 * pw

    def three(x):
        # Three photos on the page from x: a tall one and two stacked beside it, all off the fold.
        iw = pw - 2 * m
        return [box([x + m, m, x + m + iw * 0.6, ph - m])] + grid(x + m + iw * 0.6 + m / 2, m,
                                                                   iw * 0.4 - m / 2, ph - 2 * m, 1, 2, m / 2)

    spreads = [
        ('doble-panoramica', 'Panorámica a doble página', [box([0, 0, sw, ph], fill=1)]),
        ('doble-1-y-4', '1 + 4 fotos', [box([m, m, pw - m, ph - m])] + grid(pw + m, m, pw - 2 * m, ph - 2 * m, 2, 2, m / 2)),
        ('doble-6-fotos', '6 fotos', three(0) + three(pw)),
    ]
    for name, title, layers in spreads:
        layout(relative_json(folder, name), '%s · %s' % (label, title), sw, ph,
               [([0, 0, pw, ph], 4), ([pw, 0, sw, ph], 4)], layers)
    # Covers: back cover on the left, front on the right, the spine text in the middle. The photo boxes are
    # named for the cover page, where the customer puts a photo in each ("%COVERFRAME1%" the front's).
    spine = 100
    cw = sw + spine
    front = pw + spine
    for name, title, colour in (('portada-clasica', 'Portada clásica', '#FFFFFFFF'),
                                ('portada-oscura', 'Portada oscura', '#FF202428')):
        layers = [background(cw, ph, colour),
                  box([front + m, m, cw - m, ph * 0.75], name='%COVERFRAME1%'),
                  text([front + m, ph * 0.78, cw - m, ph - m], 'Nuestro álbum', 26, name='%TITLE%'),
                  text([pw, m, front, ph - m], '', 12, name='%BACK%', rotation=90),
                  {'type': 'barcode', 'name': '%ENVELOPENUMBER%', 'rect': [int(m), int(ph - m - 120), int(m + 500), int(ph - m)]}]
        if name == 'portada-oscura':
            layers.insert(1, box([m, m, pw - m, ph * 0.6], mask='../../' + MASKS['redondeado'],
                                 name='%COVERFRAME2%'))
        layout(relative_json(folder, name), '%s · %s' % (label, title), cw, ph,
               [([0, 0, pw, ph], 2), ([front, 0, cw, ph], 1)], layers, colour=colour, auto_rotate=False)


def single_sheet(folder, label, w, h, designs=None):
    """Products of one printed sheet: every design on the whole sheet, any page category."""
    for name, title, layers in page_designs(w, h):
        if designs and name not in designs:
            continue
        layout(relative_json(folder, name), '%s · %s' % (label, title), w, h, [([0, 0, w, h], 0)],
               fix_mask_paths(layers))


def calendar(folder, label, w, h):
    """A calendar page: the photo above, the month's grid below (drawn by the calendar), and the cover."""
    m = min(w, h) * 0.05
    split = h * 0.62 if h > w else h * 0.55
    designs = [
        ('mes-1-foto', '1 foto', [box([m, m, w - m, split])]),
        ('mes-2-fotos', '2 fotos', grid(m, m, w - 2 * m, split - m, 2, 1, m / 2)),
        ('mes-3-fotos', '3 fotos', [box([m, m, w * 0.6, split])] + grid(w * 0.6 + m / 2, m, w * 0.4 - 1.5 * m, split - m, 1, 2, m / 2)),
        ('mes-ovalo', 'Foto en óvalo', [box([w * 0.2, m, w * 0.8, split], mask='../../' + MASKS['ovalo'])]),
    ]
    for name, title, layers in designs:
        layout(relative_json(folder, name), '%s · %s' % (label, title), w, h, [([0, 0, w, h], 4)], layers,
               auto_rotate=False)
    layout(relative_json(folder, 'portada'), '%s · Portada' % label, w, h, [([0, 0, w, h], 1)],
           [box([0, 0, w, h * 0.8], fill=1), text([m, h * 0.82, w - m, h - m], '2027', 30)], auto_rotate=False)


def image_box(rect, name):
    return {'type': 'image', 'name': name, 'rect': [int(round(v)) for v in rect]}


def legacy_calendar(folder, label, w, h):
    """Pages for the calendar motor "Calendar": one photo each and the image box "Calendario" that the motor
    fills with the month (or, on the cover, the year) drawn from the style's calendar designs. They suit a
    page of any category: the style chooses them by page number and category."""
    m = min(w, h) * 0.05
    split = h * 0.6
    designs = [
        ('clasico-mes-foto', 'Clásico · 1 foto', [box([m, m, w - m, split])]),
        ('clasico-mes-ovalo', 'Clásico · Foto en óvalo',
         [box([w * 0.2, m, w * 0.8, split], mask='../../' + MASKS['ovalo'])]),
    ]
    for name, title, layers in designs:
        layout(relative_json(folder, name), '%s · %s' % (label, title), w, h, [([0, 0, w, h], 0)],
               layers + [image_box([m, split + m / 2, w - m, h - m], 'Calendario')], auto_rotate=False)
    layout(relative_json(folder, 'clasico-portada'), '%s · Clásico · Portada' % label, w, h, [([0, 0, w, h], 0)],
           [box([m, m, w - m, h * 0.75]), image_box([m, h * 0.77, w - m, h - m], 'Calendario')],
           auto_rotate=False)


# Photo books: 20 x 20 cm, A4 landscape, 10 x 10 cm.
photo_book('Fotolibro20x20', 'Fotolibro 20x20', 2000, 2000)
photo_book('FotolibroA4', 'Fotolibro A4', 2970, 2100)
photo_book('FotolibroMini', 'Fotolibro mini', 1000, 1000)
# Prints.
single_sheet('Copias', 'Copia 15x10', 1520, 1020, ['1-foto-completa', '1-foto-margen', '1-foto-texto', 'ovalo'])
single_sheet('Panoramicas', 'Panorámica', 3810, 1020, ['1-foto-completa', '1-foto-margen', '3-fotos'])
# Calendars.
calendar('CalendarioPared', 'Calendario de pared', 2100, 2970)
calendar('CalendarioSobremesa', 'Calendario de sobremesa', 2100, 1000)
# Gifts and wall decoration.
single_sheet('Taza', 'Taza', 2000, 850, ['1-foto-completa', '2-fotos', '3-fotos', '1-foto-texto'])
single_sheet('Puzzle', 'Puzzle', 4000, 3000, ['1-foto-completa', '4-fotos', 'marco'])
single_sheet('Lienzo', 'Lienzo', 4000, 3000, ['1-foto-completa', '3-fotos', '4-fotos', 'ovalo'])
single_sheet('Aluminio', 'Aluminio', 6000, 4000, ['1-foto-completa', '2-fotos', '3-fotos', 'marco'])
# The wall calendar's pages for the calendar style of the older kind (data/styles/calendario.xml).
legacy_calendar('CalendarioPared', 'Calendario de pared', 2100, 2970)


# ---- Backgrounds -----------------------------------------------------------------------------------

# Kinds: 1 a picture, 2 a colour, 3 a gradient, 4 a pattern.
def add_background(category, name, title, kind, data, extension, file_type=None, size=(0, 0)):
    relative = 'Backgrounds/%s/%s.json' % (category, name)
    write_json(relative, data)
    path = os.path.splitext(relative)[0] + '.' + extension
    file_id = FIRST_BACKGROUND_FILE_ID + len(backgrounds)
    files.append((file_id, path.replace('/', '\\')))
    backgrounds.append((FIRST_BACKGROUND_ID + len(backgrounds), title, add_thumb(relative), file_id, file_type,
                        size[0], size[1], kind, category))


for name, title, value in (('blanco-roto', 'Blanco roto', '#FFF7F2E8'), ('arena', 'Arena', '#FFE2CFA8'),
                           ('salvia', 'Salvia', '#FFA9BFA0'), ('azul-noche', 'Azul noche', '#FF1F2A44'),
                           ('burdeos', 'Burdeos', '#FF6D1F2B')):
    add_background('Colores', name, title, 2, {'kind': 'color', 'value': value}, 'xml')
for name, title, direction, stops in (
        ('amanecer', 'Amanecer', 0, [(0, '#FFFFD9A0'), (100, '#FFE86A5C')]),
        ('mar', 'Mar', 0, [(0, '#FF9ED9F0'), (100, '#FF1F5F8B')]),
        ('bosque', 'Bosque', 1, [(0, '#FF2F5D3A'), (50, '#FF7FA36A'), (100, '#FFC8DDB0')])):
    add_background('Degradados', name, title, 3, {'kind': 'gradient', 'direction': direction, 'stops': [
        {'position': p, 'color': c} for p, c in stops]}, 'xml')


def tile(fill, shapes):
    return {'kind': 'patt', 'dpi': 254, 'picture': {'width': 120, 'height': 120, 'fill': fill, 'shapes': shapes}}


add_background('Tramas', 'lunares', 'Lunares', 4, tile('#FFF4EBDD', [
    {'type': 'ellipse', 'rect': [20, 20, 50, 50], 'color': '#FFC0504D'},
    {'type': 'ellipse', 'rect': [80, 80, 110, 110], 'color': '#FFC0504D'}]), 'patt', 10002, (120, 120))
add_background('Tramas', 'rayas', 'Rayas', 4, tile('#FFFFFFFF', [
    {'type': 'rect', 'rect': [0, 0, 120, 30], 'color': '#FF8FB7D9'},
    {'type': 'rect', 'rect': [0, 60, 120, 90], 'color': '#FF8FB7D9'}]), 'patt', 10002, (120, 120))
add_background('Tramas', 'cuadros', 'Cuadros', 4, tile('#FFFFFFFF', [
    {'type': 'rect', 'rect': [0, 0, 60, 60], 'color': '#FF9DB88A'},
    {'type': 'rect', 'rect': [60, 60, 120, 120], 'color': '#FF9DB88A'}]), 'patt', 10002, (120, 120))


def scene(sky_from, sky_to, ground, sun, hills):
    shapes = [{'type': 'ellipse', 'rect': [cx - 160, 420, cx + 260, 1000], 'color': ground} for cx in hills]
    shapes.append({'type': 'ellipse', 'rect': sun, 'color': '#FFFFF1C4'})
    return {'kind': 'back', 'format': 'jpeg', 'dpi': 150, 'picture': {
        'width': 1200, 'height': 900, 'fill': '#FFFFFFFF',
        'gradient': {'from': sky_from, 'to': sky_to, 'vertical': True}, 'shapes': shapes}}


add_background('Fotografias', 'cielo', 'Cielo de verano', 1,
               scene('#FF5B8FD0', '#FFE8F1FA', '#FF5E8F4E', [880, 770, 930, 1000], [100, 520, 900]),
               'back', 10004, (1200, 900))
add_background('Fotografias', 'atardecer', 'Atardecer', 1,
               scene('#FFF2A65A', '#FFFBE3C0', '#FF7A4E3A', [200, 600, 320, 720], [300, 800]),
               'back', 10004, (1200, 900))
add_background('Fotografias', 'noche', 'Noche', 1,
               scene('#FF101A3A', '#FF3A4C7A', '#FF1E2A26', [950, 120, 1030, 200], [0, 450, 1000]),
               'back', 10004, (1200, 900))


# ---- Pictures of the product options ------------------------------------------------------------------

option_pictures = []  # (table, row ID, file id): the Thumbnail column, or an entity picture for "Entity"


def option_picture(table, row_id, name, fill, shapes):
    relative = 'Opciones/%s.json' % name
    write_json(relative, {'kind': 'png', 'picture': {'width': 256, 'height': 192, 'fill': fill,
                                                     'shapes': shapes}})
    file_id = FIRST_OPTION_FILE_ID + len(option_pictures)
    files.append((file_id, ('Opciones/%s.png' % name).replace('/', '\\')))
    option_pictures.append((table, row_id, file_id))


PAPER = '#FFF4F1EC'


def book(colour, window=None, pen=None):
    shapes = [{'type': 'rect', 'rect': [62, 22, 200, 170], 'color': '#40000000'},
              {'type': 'roundrect', 'rect': [56, 16, 194, 164], 'radius': 6, 'color': colour},
              {'type': 'rect', 'rect': [56, 16, 70, 164], 'color': '#30000000'}]
    if pen:
        shapes.append({'type': 'roundrect', 'rect': [80, 28, 182, 152], 'radius': 10, 'color': '#00000000',
                       'pen': pen, 'penWidth': 3})
    if window:
        shapes += [{'type': 'rect', 'rect': [88, 40, 176, 112], 'color': window},
                   {'type': 'ellipse', 'rect': [150, 48, 166, 64], 'color': '#FFFFF1C4'},
                   {'type': 'ellipse', 'rect': [80, 88, 184, 136], 'color': '#FF5E8F4E'},
                   {'type': 'rect', 'rect': [88, 112, 176, 136], 'color': colour}]
    return shapes


option_picture('Covers', 1, 'tapa-dura', PAPER, book('#FF27406B', window='#FF8FB7D9'))
option_picture('Covers', 2, 'tapa-blanda', PAPER, book('#FFE9E2D3', window='#FF8FB7D9'))
option_picture('Covers', 3, 'tapa-acolchada', PAPER, book('#FFA8A39A', pen='#FFEDE9E1'))
for row_id, name, colour in ((1, 'blanco', '#FFFFFFFF'), (2, 'negro', '#FF1E1E1E'), (3, 'lino-gris', '#FFA8A39A'),
                             (4, 'burdeos', '#FF6D1F2B')):
    option_picture('Colors', row_id, 'color-' + name, PAPER, [
        {'type': 'roundrect', 'rect': [48, 24, 208, 168], 'radius': 16, 'color': colour, 'pen': '#FFB0ABA3',
         'penWidth': 2}])
for row_id, name, depth in ((1, 'bastidor-2', 10), (2, 'bastidor-4', 22)):
    option_picture('CanvasFrames', row_id, name, PAPER, [
        {'type': 'rect', 'rect': [60, 30, 190, 160], 'color': '#FF8FB7D9'},
        {'type': 'ellipse', 'rect': [56, 110, 196, 190], 'color': '#FF5E8F4E'},
        {'type': 'rect', 'rect': [60, 160, 190, 192], 'color': PAPER},
        {'type': 'rect', 'rect': [190, 30, 190 + depth, 160], 'color': '#FF6E8FAA'},
        {'type': 'rect', 'rect': [60, 160, 190 + depth, 160 + depth // 2], 'color': '#FF4E6E52'}])
option_picture('CanvasFrames', 3, 'marco-negro', PAPER, [
    {'type': 'rect', 'rect': [48, 20, 208, 172], 'color': '#FF1E1E1E'},
    {'type': 'rect', 'rect': [64, 36, 192, 156], 'color': '#FF8FB7D9'},
    {'type': 'ellipse', 'rect': [60, 110, 196, 190], 'color': '#FF5E8F4E'},
    {'type': 'rect', 'rect': [48, 156, 208, 172], 'color': '#FF1E1E1E'}])
option_picture('Entity', (33 << 24) + 1, 'estuche', PAPER, [
    {'type': 'rect', 'rect': [56, 56, 200, 168], 'color': '#FFC0504D'},
    {'type': 'rect', 'rect': [48, 40, 208, 72], 'color': '#FFD0605D'},
    {'type': 'rect', 'rect': [120, 40, 136, 168], 'color': '#FFF2D16B'},
    {'type': 'ellipse', 'rect': [100, 20, 128, 44], 'color': '#00000000', 'pen': '#FFF2D16B', 'penWidth': 6},
    {'type': 'ellipse', 'rect': [128, 20, 156, 44], 'color': '#00000000', 'pen': '#FFF2D16B', 'penWidth': 6}])
option_picture('Entity', (33 << 24) + 2, 'barniz', PAPER, [
    {'type': 'rect', 'rect': [48, 28, 208, 164], 'color': '#FF8FB7D9'},
    {'type': 'ellipse', 'rect': [40, 110, 216, 200], 'color': '#FF5E8F4E'},
    {'type': 'rect', 'rect': [48, 164, 208, 192], 'color': PAPER},
    {'type': 'roundrect', 'rect': [70, 36, 110, 156], 'radius': 20, 'color': '#60FFFFFF'}])


# ---- Side-bar trees ---------------------------------------------------------------------------------

# Packed entity ids: class id * 2^24 + row ID.
CLASS = {'cover': 2, 'color': 3, 'canvas_frame': 4, 'paper_size': 9, 'node': 13, 'layout': 14,
         'frame_mask': 16, 'background': 17, 'option': 33}
nodes = []         # (id, name, string id)
members = []       # (node, packed entity, sequence)
strings = {}       # text: string id


def text_id(text):
    if text not in strings:
        strings[text] = FIRST_STRING_ID + len(strings)
    return strings[text]


def node(name, text=None, node_id=None):
    node_id = node_id or FIRST_NODE_ID + len([n for n in nodes if n[0] >= FIRST_NODE_ID])
    nodes.append((node_id, name, text_id(text) if text else None))
    return node_id


def member(parent, kind, entity_id, sequence=None):
    members.append((parent, (CLASS[kind] << 24) + entity_id,
                    sequence or 1 + len([m for m in members if m[0] == parent])))


def category(parent, text, entries):
    """A category of a side bar: a sub-node named "Node" holding the entries."""
    entries = list(entries)
    if entries:
        child = node('Node', text)
        member(parent, 'node', child)
        for kind, entity_id in entries:
            member(child, kind, entity_id)


def layouts_of(folder, names=None, categories=None):
    return [('layout', i) for i, name, cats in layouts_by_folder[folder]
            if (names is None or any(name.startswith(n) for n in names)) and
            (categories is None or set(cats) & set(categories))]


def layouts_node(parent, folder, groups):
    layouts_id = node('Layouts', 'Plantillas')
    member(parent, 'node', layouts_id)
    if groups is None:
        for kind, entity_id in layouts_of(folder):
            member(layouts_id, kind, entity_id)
    for text, names in groups or ():
        category(layouts_id, text, layouts_of(folder, names))


def option_node(parent, name, text, kind, ids):
    option_id = node(name, text)
    member(parent, 'node', option_id)
    for entity_id in ids:
        member(option_id, kind, entity_id)


BOOK = (('Páginas', ['pagina-']), ('Dobles páginas', ['doble-']),
        ('Primera y última página', ['primera-', 'ultima-']), ('Portadas', ['portada-']))
CALENDAR = (('Meses', ['mes-']), ('Portadas', ['portada']))
product_trees = {}
for product, folder, groups, options in (
        (1, 'Fotolibro20x20', BOOK, [('Covers', 'Tapas', 'cover', [1, 2, 3]), ('Colors', 'Colores', 'color', [3, 4])]),
        (2, 'FotolibroA4', BOOK, [('Covers', 'Tapas', 'cover', [4, 5]), ('OptionsA', 'Opciones', 'option', [1])]),
        (3, 'Copias', None, []),
        (4, 'Panoramicas', None, []),
        (5, 'CalendarioPared', CALENDAR, []),
        (6, 'CalendarioSobremesa', CALENDAR, []),
        (7, 'Taza', None, [('Colors', 'Colores', 'color', [1, 2]), ('OptionsA', 'Opciones', 'option', [1])]),
        (8, 'Puzzle', None, []),
        (9, 'Lienzo', None, [('CanvasFrames', 'Bastidores', 'canvas_frame', [1, 2, 3]),
                             ('OptionsA', 'Opciones', 'option', [2])]),
        (10, 'Aluminio', None, []),
        (11, 'FotolibroMini', BOOK, [])):
    root = node('Producto%d' % product)
    product_trees[product] = root
    layouts_node(root, folder, groups)
    for name, text, kind, ids in options:
        option_node(root, name, text, kind, ids)

# The common side-bar categories (node 223 of the fixed rows) that every product's tree takes in: the
# backgrounds by kind and the frame masks.
BACKGROUNDS_NODE, CLIPARTS_NODE, MASKS_NODE = 310, 311, 312
node('Masks', 'Máscaras', MASKS_NODE)
member(223, 'node', MASKS_NODE, 3)  # after the backgrounds and the clip-arts of the fixed rows
for folder, text in (('Colores', 'Colores lisos'), ('Degradados', 'Degradados'), ('Tramas', 'Tramas'),
                     ('Fotografias', 'Fotografías')):
    category(BACKGROUNDS_NODE, text, [('background', b[0]) for b in backgrounds if b[8] == folder])
for mask_row in frame_masks:
    member(MASKS_NODE, 'frame_mask', mask_row[0])


# ---- Catalogue rows --------------------------------------------------------------------------------

def sql_value(value):
    return 'NULL' if value is None else str(value)


with open(SQL, 'w', encoding='utf-8') as out:
    out.write('-- Demo layout templates, frame masks, product masks and backgrounds with their thumbnails, and the\n'
              '-- products\' side-bar trees: the files come from data/templates (written by make_templates.py there;\n'
              '-- do not edit by hand).\n')
    out.write('INSERT INTO FileResources (ID, Name) VALUES\n')
    out.write(',\n'.join('    (%d, %s)' % (i, sql_text(n)) for i, n in files + thumbs) + ';\n')
    out.write('INSERT INTO FrameMasks (ID, Name, Thumbnail, FileResource, FileType, Width, Height) VALUES\n')
    out.write(',\n'.join('    (%d, %s, %d, %d, 10003, %d, %d)' % (i, sql_text(t), th, f, w, h)
                         for i, t, th, f, w, h in frame_masks) + ';\n')
    out.write('INSERT INTO ProductMasks (ID, Product, PaperSize, CanvasFrame, Bitmap, MediaBoxLeft, MediaBoxTop, '
              'MediaBoxRight, MediaBoxBottom) VALUES\n')
    out.write(',\n'.join('    (%d, %d, %s, %s, %d, 0, 0, %d, %d)' % (
        i, p, 'NULL' if ps is None else ps, 'NULL' if cf is None else cf, f, w, h)
        for i, p, ps, cf, f, w, h in product_masks) + ';\n')
    out.write('INSERT INTO Layouts (ID, Name, FileResource, Thumbnail, Width, Height, PixelsPerInch, Color, '
              'Transparent, AutoRotate, Rotation, NumberOfPages, NumberOfLayers, Pages, Categories) VALUES\n')
    out.write(',\n'.join('    (%d, %s, %d, %d, %d, %d, 254, %d, %d, %d, 0, %d, %d, %s, %s)' % (
        row[0], sql_text(row[1]), *row[2:]) for row in layouts) + ';\n')
    out.write('-- Background kinds: 1 picture, 2 colour, 3 gradient, 4 pattern.\n')
    out.write('INSERT INTO Backgrounds (ID, Name, Thumbnail, FileResource, FileType, Width, Height, Kind) VALUES\n')
    out.write(',\n'.join('    (%d, %s, %d, %d, %s, %d, %d, %d)' % (
        i, sql_text(t), th, f, sql_value(ft), w, h, k) for i, t, th, f, ft, w, h, k, _ in backgrounds) + ';\n')
    out.write('-- The pictures of the product options.\n')
    for k, (table, row_id, file_id) in enumerate(option_pictures):
        if table == 'Entity':
            out.write('INSERT INTO EntitiesImages (ID, Entity, FileResource, Flags, SequenceNumber) VALUES '
                      '(%d, %d, %d, 0, 1);\n' % (100 + k, row_id, file_id))
        else:
            out.write('UPDATE %s SET Thumbnail = %d WHERE ID = %d;\n' % (table, file_id, row_id))
    out.write('-- The side-bar trees: one node per product with its "Layouts" and option nodes (categories are\n'
              '-- sub-nodes named "Node"), and the common categories under node 223.\n')
    out.write('INSERT INTO Nodes (ID, Name, StringResource, Attributes) VALUES\n')
    out.write(',\n'.join('    (%d, %s, %s, NULL)' % (i, sql_text(n), sql_value(t)) for i, n, t in nodes) + ';\n')
    out.write('INSERT INTO NodeMembers (ID, Node, Entity, SequenceNumber) VALUES\n')
    out.write(',\n'.join('    (%d, %d, %d, %d)' % (FIRST_NODE_MEMBER_ID + k, n, e, q)
                         for k, (n, e, q) in enumerate(members)) + ';\n')
    out.write(''.join('UPDATE Products SET Stockers = %d WHERE ID = %d;\n' % (root, product)
                      for product, root in sorted(product_trees.items())))
    out.write('-- The texts of the side bars and their categories are in strings.xml: %s.\n'
              % ', '.join('%d %s' % (i, t) for t, i in sorted(strings.items(), key=lambda x: x[1])))

# The side-bar texts go into the string table with the numbers the node rows above name, replacing the
# range's old entries, so that a node added or taken away cannot leave a category with a neighbour's text.
with open(STRINGS, encoding='utf-8') as source:
    lines = source.read().split('\n')
entry = re.compile(r'^\s*<String LanguageID="3082" ID="(\d+)" Value=')
kept = [line for line in lines
        if not (entry.match(line) and FIRST_STRING_ID <= int(entry.match(line).group(1)) <= LAST_STRING_ID)]
at = next(k for k, line in enumerate(kept)
          if (entry.match(line) and int(entry.match(line).group(1)) > LAST_STRING_ID) or line.strip() == '</Strings>')
kept[at:at] = ['  <String LanguageID="3082" ID="%d" Value="%s"/>' % (i, t.replace('&', '&amp;').replace('"', '&quot;'))
               for t, i in sorted(strings.items(), key=lambda x: x[1])]
with open(STRINGS, 'w', encoding='utf-8') as target:
    target.write('\n'.join(kept))
print('%d files, %d thumbnails, %d layouts, %d frame masks, %d product masks, %d backgrounds, %d nodes' % (
    len(files), len(thumbs), len(layouts), len(frame_masks), len(product_masks), len(backgrounds), len(nodes)))
print('texts: ' + ', '.join('%d=%s' % (i, t) for t, i in sorted(strings.items(), key=lambda x: x[1])))
