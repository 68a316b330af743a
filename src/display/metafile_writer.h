#pragma once
// A Windows metafile (.wmf, no placeable header) as a drawing device: the
// 18-byte header, then one record per drawing call, then the end record.
// One logical unit is what the caller makes it (one image cell for the
// export); only the window extent is recorded, so a program that plays
// the file fits that extent into its own frame.
//
// Records written: SETWINDOWEXT, STRETCHDIB (the bitmap's header and all its
// rows in one record, streamed from the strips), CREATEPENINDIRECT,
// CREATEBRUSHINDIRECT, SELECTOBJECT, DELETEOBJECT, MOVETO, LINETO, ELLIPSE,
// POLYGON, RECTANGLE and EOF. Objects take the lowest free slot of the
// metafile's object table. Selecting the device's own pen or brush writes
// nothing, as a metafile cannot name them. Coordinates are 16-bit: shapes
// are held to that range, and a line reaching beyond it is clipped to it,
// keeping its direction. A polygon record holds at most 32,767 vertices; a
// longer outline is thinned evenly to that many.
//
// The file is written under a temporary name beside the target and renamed
// into place by finish(), so a failed export leaves an older file as it was.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "display/draw_device.h"

namespace kuv {

class AtomicFile;

namespace wmf {
// Record functions.
inline constexpr std::uint16_t kEof = 0x0000;
inline constexpr std::uint16_t kSetWindowExt = 0x020C;
inline constexpr std::uint16_t kStretchDib = 0x0F43;
inline constexpr std::uint16_t kCreatePenIndirect = 0x02FA;
inline constexpr std::uint16_t kCreateBrushIndirect = 0x02FC;
inline constexpr std::uint16_t kSelectObject = 0x012D;
inline constexpr std::uint16_t kDeleteObject = 0x01F0;
inline constexpr std::uint16_t kMoveTo = 0x0214;
inline constexpr std::uint16_t kLineTo = 0x0213;
inline constexpr std::uint16_t kEllipse = 0x0418;
inline constexpr std::uint16_t kPolygon = 0x0324;
inline constexpr std::uint16_t kRectangle = 0x041B;
// The raster operation that copies the source.
inline constexpr std::uint32_t kSrcCopy = 0x00CC0020;
inline constexpr std::size_t kHeaderBytes = 18;
}  // namespace wmf

class MetafileWriter : public DrawDevice {
  public:
    explicit MetafileWriter(const std::filesystem::path& target);
    ~MetafileWriter() override;
    MetafileWriter(const MetafileWriter&) = delete;
    MetafileWriter& operator=(const MetafileWriter&) = delete;

    // False when the temporary file could not be created.
    bool isOpen() const;
    void setWindowExt(int width, int height);

    bool beginBitmap(const BitmapPlacement& placement) override;
    bool bitmapStrip(const BitmapStrip& strip) override;
    bool endBitmap() override;
    int createPen(int width, DeviceColour colour) override;
    int createSolidBrush(DeviceColour colour) override;
    int selectObject(int handle) override;
    void deleteObject(int handle) override;
    void moveTo(DevicePoint p) override;
    void lineTo(DevicePoint p) override;
    void ellipse(int left, int top, int right, int bottom) override;
    void polygon(const std::vector<DevicePoint>& points) override;
    void rectangle(int left, int top, int right, int bottom) override;

    // Writes the end record and the final header and renames the file into
    // place. False (the temporary file removed, the target untouched) when
    // any write, the close or the rename failed.
    bool finish();
    // Drops the temporary file; the target is untouched.
    void abandon();

  private:
    void words(std::initializer_list<std::int32_t> w);
    void beginRecord(std::uint32_t sizeWords, std::uint16_t function);
    void put16(std::uint16_t v);
    void put32(std::uint32_t v);
    void putBytes(const std::uint8_t* p, std::size_t n);
    void flush();
    int createObject(bool brush);
    void recordPoint(std::uint16_t function, int x, int y);

    std::unique_ptr<AtomicFile> file_;
    std::vector<char> buffer_;
    std::uint64_t fileWords_ = 0;
    std::uint32_t maxRecordWords_ = 0;
    // The object table: 0 free, 1 a pen, 2 a brush.
    std::vector<int> slots_;
    std::size_t maxObjects_ = 0;
    int pen_ = kDefaultPen;
    int brush_ = kDefaultBrush;
    // Lines: the position the caller last moved or drew to, and whether the
    // file's current position is known to equal it.
    DevicePoint logical_;
    DevicePoint recorded_;
    bool recordedValid_ = false;
    // The bitmap transfer in progress.
    bool inBitmap_ = false;
    int nextRow_ = -1;
    std::size_t rowBytes_ = 0;
    bool failed_ = false;
    bool finished_ = false;
};

}  // namespace kuv
