// glyphane-samples FOLDER: writes a few small photos-to-be (JPEG, PNG, BMP) and the
// list file naming them, liste.txt, into FOLDER, and prints the list's path. It
// gives `make run` something to show where no window can be opened.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

struct Sample {
    const char* name;
    const char* format;
    QColor sky;
    QColor ground;
    const char* text;
};

const Sample kSamples[] = {
    {"plage.jpg", "jpg", QColor(90, 160, 230), QColor(230, 205, 150), "Plage de l'Espiguette, août"},
    {"foret.png", "png", QColor(150, 190, 220), QColor(40, 110, 60), "Forêt de Brocéliande"},
    {"phare.bmp", "bmp", QColor(240, 150, 90), QColor(50, 70, 110), "Le phare au coucher du soleil"},
};

// A landscape of sky and rolling ground, so the drawn text has something to stand on.
QImage Landscape(const Sample& sample)
{
    QImage image(480, 320, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, image.height());
    sky.setColorAt(0, sample.sky.darker(130));
    sky.setColorAt(1, sample.sky.lighter(140));
    painter.fillRect(image.rect(), sky);
    QPainterPath ground(QPointF(0, 220));
    ground.cubicTo(160, 170, 300, 260, 480, 200);
    ground.lineTo(480, 320);
    ground.lineTo(0, 320);
    ground.closeSubpath();
    painter.fillPath(ground, sample.ground);
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    const QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("Usage: glyphane-samples FOLDER\n", stderr);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "glyphane-samples: cannot create %s\n", argv[1]);
        return 1;
    }
    QByteArray list;
    for (const Sample& sample : kSamples) {
        const QString path = folder.absoluteFilePath(QString::fromLatin1(sample.name));
        QImageWriter writer(path, sample.format);
        if (!writer.write(Landscape(sample))) {
            std::fprintf(stderr, "glyphane-samples: %s: %s\n", qPrintable(path),
                         qPrintable(writer.errorString()));
            return 1;
        }
        list += path.toUtf8() + ' ' + sample.text + '\n';
    }
    const QString listPath = folder.absoluteFilePath(QStringLiteral("liste.txt"));
    QFile listFile(listPath);
    if (!listFile.open(QIODevice::WriteOnly) || listFile.write(list) != list.size()) {
        std::fprintf(stderr, "glyphane-samples: cannot write %s\n", qPrintable(listPath));
        return 1;
    }
    std::printf("%s\n", qPrintable(listPath));
    return 0;
}
