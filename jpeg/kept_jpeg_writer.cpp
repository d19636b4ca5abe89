/*
 * Copies a JPEG's coefficients into a new JPEG on a QIODevice, with no decoding to pixels.
 * WriteKeptJpeg builds a Writer, Write drives libjpeg's compressor with it, and the destination
 * callbacks send the buffer to the device each time it fills and once at the end. An error in
 * libjpeg jumps back to Write, and WriteKeptJpeg then reads the cause from the state left in the
 * Writer.
 */
#include "jpeg/kept_jpeg_writer.h"

#include "image/decode_stop.h"

#include <jerror.h>

#include <array>

namespace {

// libjpeg's output, written to the device a buffer at a time: the file is never
// held whole.
struct DeviceDestination : jpeg_destination_mgr {
    // Borrowed from WriteKeptJpeg's caller; it must outlive the Writer.
    QIODevice* device = nullptr;
    bool failed = false;  // the device refused a write
    std::array<JOCTET, 64 * 1024> buffer{};
};

void StartWriting(j_compress_ptr info)
{
    auto* destination = static_cast<DeviceDestination*>(info->dest);
    destination->next_output_byte = destination->buffer.data();
    destination->free_in_buffer = destination->buffer.size();
}

bool WriteOut(DeviceDestination& destination, std::size_t count)
{
    const auto size = static_cast<qint64>(count);
    // A short write counts as a refusal too. The flag is set before the callers raise libjpeg's
    // error, so it is still there to read after the jump.
    destination.failed = destination.device->write(reinterpret_cast<const char*>(destination.buffer.data()), size) != size;
    return !destination.failed;
}

boolean WriteBuffer(j_compress_ptr info)
{
    auto* destination = static_cast<DeviceDestination*>(info->dest);
    // The whole buffer goes out, whatever `free_in_buffer` says: libjpeg calls this when the
    // buffer is full and does not keep that count up to date here.
    if (!WriteOut(*destination, destination->buffer.size()))
        ERREXIT(info, JERR_FILE_WRITE);
    StartWriting(info);
    return TRUE;
}

void FinishWriting(j_compress_ptr info)
{
    auto* destination = static_cast<DeviceDestination*>(info->dest);
    // Only the filled part is left to write: with 65,000 of the 65,536 bytes free, 536 go out.
    if (!WriteOut(*destination, destination->buffer.size() - destination->free_in_buffer))
        ERREXIT(info, JERR_FILE_WRITE);
}

struct Writer {
    jpeg_compress_struct info{};
    JpegErrors errors{};
    jpeg_progress_mgr progress{};
    DeviceDestination destination;
    explicit Writer(QIODevice& device)
    {
        info.err = UseJpegErrors(errors);
        progress.progress_monitor = GiveUpOnceStopped;
        destination.device = &device;
        destination.init_destination = StartWriting;
        destination.empty_output_buffer = WriteBuffer;
        destination.term_destination = FinishWriting;
    }
    ~Writer() { jpeg_destroy_compress(&info); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
};

bool Write(SourceCoefficients& source, const std::vector<JpegSegment>& segments, Writer& writer)
{
    // The Writer belongs to the caller, so a jump back here leaves its destructor still to run and
    // its error state readable.
    if (setjmp(writer.errors.jump))
        return false;
    // Creation clears the structure except for its error handler, so `progress` and `dest` can
    // only be set after it.
    jpeg_create_compress(&writer.info);
    writer.info.progress = &writer.progress;
    writer.info.dest = &writer.destination;
    jpeg_decompress_struct& from = source.Info();
    // This also resets the compressor to libjpeg's defaults, so the settings below must follow it.
    jpeg_copy_critical_parameters(&from, &writer.info);
    // The source's own JFIF and Adobe segments, if any, are among `segments`.
    writer.info.write_JFIF_header = FALSE;
    writer.info.write_Adobe_marker = FALSE;
    writer.info.restart_interval = from.restart_interval;
    writer.info.optimize_coding = TRUE;
    if (from.progressive_mode)
        jpeg_simple_progression(&writer.info);
    // Starts the file but codes no coefficients yet, which leaves room for the segments; the
    // blocks are coded in jpeg_finish_compress.
    jpeg_write_coefficients(&writer.info, source.Arrays());
    for (const JpegSegment& segment : segments) {
        jpeg_write_marker(&writer.info, segment.marker, reinterpret_cast<const JOCTET*>(segment.bytes.constData()),
                          static_cast<unsigned int>(segment.bytes.size()));
    }
    jpeg_finish_compress(&writer.info);
    return true;
}

} // namespace

std::vector<JpegSegment> SourceSegments(const SourceCoefficients& source)
{
    std::vector<JpegSegment> segments;
    // The list holds only the markers libjpeg was asked to save when the header was read. Their
    // bytes are copied, so the segments do not depend on the source's memory.
    for (jpeg_saved_marker_ptr marker = source.Info().marker_list; marker != nullptr; marker = marker->next) {
        segments.push_back({marker->marker, QByteArray(reinterpret_cast<const char*>(marker->data),
                                                       static_cast<qsizetype>(marker->data_length))});
    }
    return segments;
}

KeptJpegWrite WriteKeptJpeg(SourceCoefficients& source, const std::vector<JpegSegment>& segments, QIODevice& out)
{
    Writer writer(out);
    if (Write(source, segments, writer))
        return KeptJpegWrite::kWritten;
    // These causes say nothing about the coefficients, so they are ruled out first; any other
    // error means libjpeg would not write them.
    if (writer.destination.failed || DecodeStopped() || writer.errors.msg_code == JERR_OUT_OF_MEMORY)
        return KeptJpegWrite::kNotWritten;
    return KeptJpegWrite::kNotTranscoded;
}
