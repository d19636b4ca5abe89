#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

// libjpeg reports errors by longjmp, and its warnings by message only. Both of the
// program's libjpeg paths, the decoder (jpeg_decoder.h) and the writer that keeps a
// JPEG as JPEG (jpeg/), take them the same way: an error jumps back to the caller's
// setjmp, a warning that part of the picture was made up marks the file damaged,
// and the run's stop (decode_stop.h) jumps back too.
struct JpegErrors : jpeg_error_mgr {
    std::jmp_buf jump;
    bool damaged = false;
};

// Points `errors` at these handlers and gives it to `info` (before
// jpeg_create_decompress or jpeg_create_compress, which keep only it).
jpeg_error_mgr* UseJpegErrors(JpegErrors& errors);

// The progress monitor that gives up once the thread's decode stop is requested.
void GiveUpOnceStopped(j_common_ptr info);

// The same, and once a warning has marked the file damaged: libjpeg goes on past
// the end of a file's data, filling what is missing, and a small file that declares
// a huge picture would have it fill every block.
void GiveUpOnceStoppedOrDamaged(j_common_ptr info);
