#!/usr/bin/env python3
"""Writes the descriptions of the demo layout templates, frame masks and product masks (the JSON files
beside this script, which mklayout turns into the install tree's files) and their catalogue rows
(data/catalogue/templates.sql). Run it again after changing a design here; the output is committed.

Templates are in tenths of a millimetre (254 pixels per inch). Page categories: 0 any page, 1 front
cover, 2 back cover, 3 first page, 4 inner page, 5 last page.
"""
import json
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SQL = os.path.join(HERE, '..', 'catalogue', 'templates.sql')

FIRST_FILE_ID = 20000
FIRST_LAYOUT_ID = 1000
FIRST_FRAME_MASK_ID = 100

files = []      # (id, catalogue name)
layouts = []    # sql rows
frame_masks = []
product_masks = []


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
    frame_masks.append((FIRST_FRAME_MASK_ID + len(frame_masks), title, file_id, w, h))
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
    layouts.append((FIRST_LAYOUT_ID + len(layouts), title, file_id, int(w), int(h), colour_int,
                    1 if data['transparent'] else 0, 1 if auto_rotate else 0, len(pages), len(layers),
                    blob(rects), blob([cat for _, cat in pages])))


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
           [text([m, ph * 0.1, pw - m, ph * 0.3], 'Nuestro álbum', 32), box([pw * 0.2, ph * 0.35, pw * 0.8, ph - m])])
    layout(relative_json(folder, 'ultima-pagina'), '%s · Última página' % label, pw, ph, [([0, 0, pw, ph], 5)],
           [box([pw * 0.25, ph * 0.2, pw * 0.75, ph * 0.6]), text([m, ph * 0.7, pw - m, ph * 0.85], 'Fin', 28)])
    sw = 2 * pw
    spreads = [
        ('doble-panoramica', 'Panorámica a doble página', [box([0, 0, sw, ph], fill=1)]),
        ('doble-1-y-4', '1 + 4 fotos', [box([m, m, pw - m, ph - m])] + grid(pw + m, m, pw - 2 * m, ph - 2 * m, 2, 2, m / 2)),
        ('doble-6-fotos', '6 fotos', grid(m, m, sw - 2 * m, ph - 2 * m, 3, 2, m / 2)),
    ]
    for name, title, layers in spreads:
        layout(relative_json(folder, name), '%s · %s' % (label, title), sw, ph,
               [([0, 0, pw, ph], 4), ([pw, 0, sw, ph], 4)], layers)
    # Covers: back cover on the left, front on the right, the spine text in the middle.
    spine = 100
    cw = sw + spine
    front = pw + spine
    for name, title, colour in (('portada-clasica', 'Portada clásica', '#FFFFFFFF'),
                                ('portada-oscura', 'Portada oscura', '#FF202428')):
        layers = [background(cw, ph, colour),
                  box([front + m, m, cw - m, ph * 0.75]),
                  text([front + m, ph * 0.78, cw - m, ph - m], 'Nuestro álbum', 26),
                  text([pw, m, front, ph - m], '', 12, name='%BACK%', rotation=90),
                  {'type': 'barcode', 'name': '%ENVELOPENUMBER%', 'rect': [int(m), int(ph - m - 120), int(m + 500), int(ph - m)]}]
        if name == 'portada-oscura':
            layers.insert(1, box([m, m, pw - m, ph * 0.6], mask='../../' + MASKS['redondeado']))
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


# ---- Catalogue rows --------------------------------------------------------------------------------

with open(SQL, 'w', encoding='utf-8') as out:
    out.write('-- Demo layout templates, frame masks and product masks: the files come from data/templates\n'
              '-- (written by make_templates.py there; do not edit by hand).\n')
    out.write('INSERT INTO FileResources (ID, Name) VALUES\n')
    out.write(',\n'.join('    (%d, %s)' % (i, sql_text(n)) for i, n in files) + ';\n')
    out.write('INSERT INTO FrameMasks (ID, Name, FileResource, FileType, Width, Height) VALUES\n')
    out.write(',\n'.join('    (%d, %s, %d, 10003, %d, %d)' % (i, sql_text(t), f, w, h)
                         for i, t, f, w, h in frame_masks) + ';\n')
    out.write('INSERT INTO ProductMasks (ID, Product, PaperSize, CanvasFrame, Bitmap, MediaBoxLeft, MediaBoxTop, '
              'MediaBoxRight, MediaBoxBottom) VALUES\n')
    out.write(',\n'.join('    (%d, %d, %s, %s, %d, 0, 0, %d, %d)' % (
        i, p, 'NULL' if ps is None else ps, 'NULL' if cf is None else cf, f, w, h)
        for i, p, ps, cf, f, w, h in product_masks) + ';\n')
    out.write('INSERT INTO Layouts (ID, Name, FileResource, Width, Height, PixelsPerInch, Color, Transparent, '
              'AutoRotate, Rotation, NumberOfPages, NumberOfLayers, Pages, Categories) VALUES\n')
    out.write(',\n'.join('    (%d, %s, %d, %d, %d, 254, %d, %d, %d, 0, %d, %d, %s, %s)' % (
        row[0], sql_text(row[1]), *row[2:]) for row in layouts) + ';\n')
print('%d files, %d layouts, %d frame masks, %d product masks' % (len(files), len(layouts), len(frame_masks),
                                                                  len(product_masks)))
