"""Captions every image of a Glyphane list file with Pillow, as a user would script it."""
import sys

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"


def main(list_path, x, y, points, color):
    with open(list_path, "rb") as listing:
        for line in listing:
            path, _, text = line.rstrip(b"\r\n").partition(b" ")
            with Image.open(path.decode()) as image:
                dpi = image.info.get("dpi", (96, 96))[1] or 96
                font = ImageFont.truetype(FONT, max(1, round(points * dpi / 72)))
                picture = image.convert("RGB")
                ImageDraw.Draw(picture).text((x, y), text.decode(), font=font, fill=color)
                picture.save(path.decode() + "_txt.png")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]), sys.argv[5])
