// The bitmap field of the object store's typed fields, and the raw dump of a bitmap (file type 10001).
//
// Bitmap field: int32 file type, int32 byte count S (0 = no image), S bytes. The writer chooses, for file
// type 0, between the raw dump and a PackBits TIFF by the size rule below; the reader decodes any picture
// file the codec registry knows, turns it by its EXIF orientation and converts it into the output colour
// space, as LoadBitmapFromStream does.
//
// Raw dump layout, all integers little-endian int32:
//   "TIEBITMAPRAW" (12 bytes), format version (1), width, height, pixel format code, row length in bytes,
//   palette entries (0: bitmaps here have no palette), 39 reserved bytes (0);
//   the pixel rows from the top, row length x height bytes (padding included);
//   a flag byte: 1 when an alpha channel follows, else 0;
//   with an alpha channel: its rows (its row length x height) and a byte, 1 when every value is 255.
// The fixed part is 76 bytes; a palette would add 3 bytes an entry.
#pragma once

#include <cstdint>

#include "platform/imagepack/IEBitmap.h"
#include "rtl/Streams.h"

namespace brv {

// The byte size of the raw dump of the bitmap.
int64_t CalcRAWSize(const TIEBitmap& ABitmap);
// Writes the raw dump at the stream's position.
void SaveRAWToStream(const TIEBitmap& ABitmap, TStream& AStream);
// Reads a raw dump from the stream's position into the bitmap (its size, format, pixels and alpha
// channel). Raises EIEImageError for a dump that is not one or holds impossible values, EReadError when
// the stream ends inside it.
void LoadRAWFromStream(TIEBitmap& ABitmap, TStream& AStream);

// How many bytes a PackBits coding of the pixel rows would take, estimated from every 16th row.
int64_t CalcRLESize(const TIEBitmap& ABitmap);

// Writes a bitmap field. AFileType 0 lets the writer choose (raw dump when the raw size is at most 4 MiB or
// a TIFF would save less than 4 MiB, else TIFF); 1 is TIFF with PackBits, 8 PNG at level 9, 10001 the raw
// dump, any other code that format with its default settings. A nil or empty bitmap writes (AFileType, 0).
void WriteTIEBitmap(TStream& AStream, const TIEBitmap* AValue, int32_t AFileType);
// Reads a bitmap field into Value: an empty field frees its image; otherwise the picture is decoded and
// ends as 24-bit RGB, and the stream is left just after the field.
void ReadTIEBitmap(TStream& AStream, TIEBitmap& Value);

}  // namespace brv
