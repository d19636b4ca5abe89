#pragma once

#include <QIODevice>

// A write-only device that keeps only the number of bytes written, so that a
// benchmark times encoding alone, with no file system or buffer growth in it.
class CountingDevice : public QIODevice {
public:
    CountingDevice() { open(QIODevice::WriteOnly); }
    qint64 written() const { return written_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override
    {
        written_ += size;
        return size;
    }

private:
    qint64 written_ = 0;
};
