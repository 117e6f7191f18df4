#!/usr/bin/python3
"""Checks that the texts of an SVG picture, as rsvg-convert draws them, keep apart and inside it.

usage: check_text_boxes.py RSVG_CONVERT PICTURE.svg

Each <text> is drawn alone, everything else hidden, on a band of canvas about
its baseline that reaches well beyond the picture on either side, and its box
is where its pixels are; a text that touches the band's edge is taken to leave
the picture.
Prints each box, one line each, then one line per text that leaves the
picture and per pair that overlap; exits with status 1 when there is any.
"""
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_pixels import read_png  # noqa: E402

SVG = '{http://www.w3.org/2000/svg}'
SHAPES = {SVG + name for name in ('rect', 'path', 'polyline', 'polygon', 'line', 'circle')}
BEYOND = 100  # pixels of canvas beside the picture, left and right
ABOVE, BELOW = 40, 20  # pixels of the band above and below a text's baseline


def without_shapes(element):
    for child in list(element):
        if child.tag in SHAPES:
            element.remove(child)
        else:
            without_shapes(child)


def text_box(rsvg, tree, target, width, height, work):
    """The box (left, top, right, bottom) of the target text's pixels, None when it has none."""
    texts = list(tree.getroot().iter(SVG + 'text'))
    for text in texts:
        text.set('display', 'inline' if text is target else 'none')
    root = tree.getroot()
    band_top = int(float(target.get('y'))) - ABOVE
    band_width, band_height = width + 2 * BEYOND, ABOVE + BELOW
    root.set('width', str(band_width))
    root.set('height', str(band_height))
    root.set('viewBox', '%d %d %d %d' % (-BEYOND, band_top, band_width, band_height))
    svg, png = os.path.join(work, 'one.svg'), os.path.join(work, 'one.png')
    tree.write(svg)
    subprocess.run([rsvg, svg, '-o', png], check=True)
    rows = read_png(png)
    xs, ys = [], []
    for y, row in enumerate(rows):
        for x, pixel in enumerate(row):
            if min(pixel) < 224:
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    left, right = min(xs), max(xs) + 1
    top, bottom = min(ys), max(ys) + 1
    if left == 0 or right == band_width or top == 0 or bottom == band_height:
        return (-1, -1, width + 1, height + 1)  # beyond the band: out of the picture
    return (left - BEYOND, top + band_top, right - BEYOND, bottom + band_top)


def main(argv):
    rsvg, picture = argv[1], argv[2]
    ET.register_namespace('', SVG[1:-1])
    tree = ET.parse(picture)
    width = int(float(tree.getroot().get('width')))
    height = int(float(tree.getroot().get('height')))
    without_shapes(tree.getroot())
    boxes = []
    with tempfile.TemporaryDirectory() as work:
        for text in list(tree.getroot().iter(SVG + 'text')):
            found = text_box(rsvg, tree, text, width, height, work)
            if found is not None:
                boxes.append((''.join(text.itertext()), found))
    problems = []
    for words, (left, top, right, bottom) in boxes:
        print('%r: %d,%d to %d,%d' % (words, left, top, right, bottom))
        if left < 0 or top < 0 or right > width or bottom > height:
            problems.append('leaves the %dx%d picture: %r' % (width, height, words))
    for i, (words_a, a) in enumerate(boxes):
        for words_b, b in boxes[i + 1:]:
            if a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]:
                problems.append('overlap: %r and %r' % (words_a, words_b))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
