#pragma once

#include <QIODevice>

#include <memory>

#include <tiffio.h>

// A TIFF file opened with libtiff over a QIODevice, closed when dropped. libtiff's
// errors and warnings on it never reach standard error (the engine prints nothing):
// errors are counted, as libtiff goes on past some (a strip it cannot decode leaves
// its rows as they were), and a reader refuses an image once one is seen.
class TiffFile {
public:
    // Opens the first image of the TIFF file read from `device`, from its start.
    // The device must outlive this object. Null (operator bool false) when libtiff
    // cannot read the file's header or first directory.
    explicit TiffFile(QIODevice& device);

    explicit operator bool() const { return tiff_ != nullptr; }
    TIFF* get() const { return tiff_.get(); }

    // Whether libtiff has reported an error on this file since it was opened.
    bool ErrorSeen() const { return errors_->count != 0; }

private:
    struct Errors {
        unsigned count = 0;
    };
    struct Close {
        void operator()(TIFF* tiff) const { TIFFClose(tiff); }
    };
    // Owned apart, so that the handlers' pointer stays put when this object moves.
    std::unique_ptr<Errors> errors_;
    std::unique_ptr<TIFF, Close> tiff_;
};
