#pragma once

#include <QIODevice>

#include <memory>

#include <tiffio.h>

// A TIFF file opened with libtiff over a QIODevice, closed when dropped. libtiff's
// errors and warnings on it never reach standard error (the engine prints nothing):
// errors, and the warnings that tell of a strip or tile cut short or corrupt, are
// counted as damage, as libtiff goes on past them (a strip it cannot decode leaves
// its rows as they were, a fax strip that ends early gives white rows), and a
// reader refuses an image once damage is seen.
class TiffFile {
public:
    // Opens the first image of the TIFF file read from `device`, from its start.
    // The device must outlive this object. Null (operator bool false) when libtiff
    // cannot read the file's header or first directory.
    explicit TiffFile(QIODevice& device);

    explicit operator bool() const { return tiff_ != nullptr; }
    TIFF* get() const { return tiff_.get(); }

    // Whether libtiff has reported an error, or a warning of damage, on this file
    // since it was opened.
    bool DamageSeen() const { return damage_->count != 0; }

private:
    struct Damage {
        unsigned count = 0;
    };
    struct Close {
        void operator()(TIFF* tiff) const { TIFFClose(tiff); }
    };
    // Owned apart, so that the handlers' pointer stays put when this object moves.
    std::unique_ptr<Damage> damage_;
    std::unique_ptr<TIFF, Close> tiff_;
};
