#!/usr/bin/python3
"""How closely our preset-shape outlines match LibreOffice Impress's drawing of the same shapes.

Our side: the rasterising test of the shape tests keeps its documents and pictures (every drawn
preset at 200x100 pixels with a solid fill and a 2px line, 100 pixels of room around it). Their
side: a presentation per shape (a slide of the same size, the shape at the same place), drawn by
Impress's PNG export at the same scale. For each shape the overlap is the number of pixels painted
in both pictures over the number painted in either; the lowest come first. Information, not a gate.

Usage: /usr/bin/python3 tools/preset_shape_overlap.py [--tests build/bin/qelt_preview_shapes_tests]
           [--work FOLDER]
With --work the pictures stay in that folder, together with a comparison picture per shape
(grey: both, red: ours only, blue: Impress only).
"""

import argparse
import os
import subprocess
import sys
import tempfile
import zipfile
from xml.sax.saxutils import quoteattr

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, GLib  # noqa: E402  (the version is chosen first)

EMU_PER_PIXEL = 9525
WIDTH, HEIGHT, MARGIN = 200, 100, 100  # as in the rasterising test
PAGE_WIDTH, PAGE_HEIGHT = WIDTH + 2 * MARGIN, HEIGHT + 2 * MARGIN
FILL, LINE, LINE_PIXELS = "4472C4", "FF0000", 2
# A pixel counts as painted when some channel lies this far below white (about a third of the
# coverage of the fill's lightest channel), so that anti-aliased edges count alike on both sides.
PAINTED_BELOW_WHITE = 48

NS_A = "http://schemas.openxmlformats.org/drawingml/2006/main"
NS_R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
NS_P = "http://schemas.openxmlformats.org/presentationml/2006/main"
NS_REL = "http://schemas.openxmlformats.org/package/2006/relationships"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
CT = "application/vnd.openxmlformats-officedocument.presentationml."


def our_pictures(tests, folder):
    """Runs the rasterising test with its pictures kept in `folder`; returns the names it drew."""
    environment = dict(os.environ, QELT_PRESET_SHAPE_PICTURES=folder)
    test = subprocess.run([tests, "--gtest_filter=PresetShapeRaster.*"], env=environment, stdout=subprocess.DEVNULL)
    if test.returncode:
        print("The rasterising test failed: the shapes it did not draw are left out.", file=sys.stderr)
    return sorted(name[:-4] for name in os.listdir(folder) if name.endswith(".png"))


def shape_xml(name):
    emu = EMU_PER_PIXEL
    return (
        f'<p:sp><p:nvSpPr><p:cNvPr id="2" name={quoteattr(name)}/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>'
        f'<p:spPr><a:xfrm><a:off x="{MARGIN * emu}" y="{MARGIN * emu}"/>'
        f'<a:ext cx="{WIDTH * emu}" cy="{HEIGHT * emu}"/></a:xfrm>'
        f'<a:prstGeom prst={quoteattr(name)}><a:avLst/></a:prstGeom>'
        f'<a:solidFill><a:srgbClr val="{FILL}"/></a:solidFill>'
        f'<a:ln w="{LINE_PIXELS * emu}"><a:solidFill><a:srgbClr val="{LINE}"/></a:solidFill></a:ln>'
        '</p:spPr></p:sp>')


def slide_xml(name):
    return (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            f'<p:sld xmlns:a="{NS_A}" xmlns:r="{NS_R}" xmlns:p="{NS_P}"><p:cSld><p:spTree>'
            '<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>'
            f'{shape_xml(name)}</p:spTree></p:cSld></p:sld>')


def relationships(*targets):
    items = "".join(f'<Relationship Id="rId{i + 1}" Type="{REL}{kind}" Target="{target}"/>'
                    for i, (kind, target) in enumerate(targets))
    return f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="{NS_REL}">{items}</Relationships>'


THEME = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><a:theme xmlns:a="{NS_A}" name="plain">'
         '<a:themeElements><a:clrScheme name="plain">'
         '<a:dk1><a:srgbClr val="000000"/></a:dk1><a:lt1><a:srgbClr val="FFFFFF"/></a:lt1>'
         '<a:dk2><a:srgbClr val="000000"/></a:dk2><a:lt2><a:srgbClr val="FFFFFF"/></a:lt2>'
         + "".join(f'<a:accent{i}><a:srgbClr val="{FILL}"/></a:accent{i}>' for i in range(1, 7)) +
         '<a:hlink><a:srgbClr val="0000FF"/></a:hlink><a:folHlink><a:srgbClr val="800080"/></a:folHlink>'
         '</a:clrScheme><a:fontScheme name="plain"><a:majorFont><a:latin typeface="DejaVu Sans"/><a:ea typeface=""/>'
         '<a:cs typeface=""/></a:majorFont><a:minorFont><a:latin typeface="DejaVu Sans"/><a:ea typeface=""/>'
         '<a:cs typeface=""/></a:minorFont></a:fontScheme><a:fmtScheme name="plain"><a:fillStyleLst>'
         + '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>' * 3 + '</a:fillStyleLst><a:lnStyleLst>'
         + '<a:ln w="9525"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln>' * 3 +
         '</a:lnStyleLst><a:effectStyleLst>' + '<a:effectStyle><a:effectLst/></a:effectStyle>' * 3 +
         '</a:effectStyleLst><a:bgFillStyleLst>' + '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>' * 3 +
         '</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>')

EMPTY_TREE = ('<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>'
              '<p:grpSpPr/></p:spTree></p:cSld>')

MASTER = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><p:sldMaster xmlns:a="{NS_A}" xmlns:r="{NS_R}" '
          f'xmlns:p="{NS_P}">{EMPTY_TREE}'
          '<p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" accent3="accent3" '
          'accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" folHlink="folHlink"/>'
          '<p:sldLayoutIdLst><p:sldLayoutId id="2147483649" r:id="rId1"/></p:sldLayoutIdLst></p:sldMaster>')

LAYOUT = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><p:sldLayout xmlns:a="{NS_A}" xmlns:r="{NS_R}" '
          f'xmlns:p="{NS_P}" type="blank">{EMPTY_TREE}</p:sldLayout>')


def write_presentation(path, name):
    """One slide with the shape where the rasterising test puts it, on a page of the same size."""
    overrides = [("/ppt/presentation.xml", CT + "presentation.main+xml"),
                 ("/ppt/slideMasters/slideMaster1.xml", CT + "slideMaster+xml"),
                 ("/ppt/slideLayouts/slideLayout1.xml", CT + "slideLayout+xml"),
                 ("/ppt/slides/slide1.xml", CT + "slide+xml"),
                 ("/ppt/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml")]
    types = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
             '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             + "".join(f'<Override PartName="{part}" ContentType="{kind}"/>' for part, kind in overrides) + '</Types>')
    presentation = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><p:presentation xmlns:a="{NS_A}" '
                    f'xmlns:r="{NS_R}" xmlns:p="{NS_P}"><p:sldMasterIdLst><p:sldMasterId id="2147483648" r:id="rId1"/>'
                    '</p:sldMasterIdLst><p:sldIdLst><p:sldId id="256" r:id="rId2"/></p:sldIdLst>'
                    f'<p:sldSz cx="{PAGE_WIDTH * EMU_PER_PIXEL}" cy="{PAGE_HEIGHT * EMU_PER_PIXEL}"/>'
                    f'<p:notesSz cx="{PAGE_WIDTH * EMU_PER_PIXEL}" cy="{PAGE_HEIGHT * EMU_PER_PIXEL}"/></p:presentation>')
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as package:
        package.writestr("[Content_Types].xml", types)
        package.writestr("_rels/.rels", relationships(("officeDocument", "ppt/presentation.xml")))
        package.writestr("ppt/presentation.xml", presentation)
        package.writestr("ppt/_rels/presentation.xml.rels", relationships(
            ("slideMaster", "slideMasters/slideMaster1.xml"), ("slide", "slides/slide1.xml"),
            ("theme", "theme/theme1.xml")))
        package.writestr("ppt/theme/theme1.xml", THEME)
        package.writestr("ppt/slideMasters/slideMaster1.xml", MASTER)
        package.writestr("ppt/slideMasters/_rels/slideMaster1.xml.rels", relationships(
            ("slideLayout", "../slideLayouts/slideLayout1.xml"), ("theme", "../theme/theme1.xml")))
        package.writestr("ppt/slideLayouts/slideLayout1.xml", LAYOUT)
        package.writestr("ppt/slideLayouts/_rels/slideLayout1.xml.rels", relationships(
            ("slideMaster", "../slideMasters/slideMaster1.xml")))
        package.writestr("ppt/slides/slide1.xml", slide_xml(name))
        package.writestr("ppt/slides/_rels/slide1.xml.rels", relationships(
            ("slideLayout", "../slideLayouts/slideLayout1.xml")))


def impress_pictures(folder, names):
    """Impress's drawing of each shape's presentation as a PNG of the test's page size, in one run
    (its PNG export draws a presentation's first slide, so each shape has a presentation of its own)."""
    presentations = []
    for name in names:
        presentations.append(os.path.join(folder, name + ".pptx"))
        write_presentation(presentations[-1], name)
    profile = os.path.join(folder, "profile")
    size = f'{{"PixelWidth":{{"type":"long","value":"{PAGE_WIDTH}"}},' \
           f'"PixelHeight":{{"type":"long","value":"{PAGE_HEIGHT}"}}}}'
    subprocess.run(["libreoffice", f"-env:UserInstallation=file://{profile}", "--headless",
                    "--convert-to", "png:impress_png_Export:" + size, "--outdir", folder, *presentations],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def painted(path):
    """Rows of flags, one a pixel: painted or not. Transparent pixels count as white."""
    picture = GdkPixbuf.Pixbuf.new_from_file(path)
    width, channels, stride = picture.get_width(), picture.get_n_channels(), picture.get_rowstride()
    pixels = picture.get_pixels()
    rows = []
    for y in range(picture.get_height()):
        row = pixels[y * stride:y * stride + width * channels]
        rows.append([below_white(row[x:x + channels]) >= PAINTED_BELOW_WHITE
                     for x in range(0, width * channels, channels)])
    return rows


def below_white(pixel):
    darkest = 255 - min(pixel[:3])
    return darkest * pixel[3] // 255 if len(pixel) == 4 else darkest


def overlap(ours, theirs):
    both = either = 0
    for our_row, their_row in zip(ours, theirs):
        for a, b in zip(our_row, their_row):
            both += a and b
            either += a or b
    return both / either if either else 1.0


def write_comparison(path, ours, theirs):
    """Grey where both paint, red where only we do, blue where only Impress does."""
    colours = {(True, True): b"\x80\x80\x80", (True, False): b"\xff\x00\x00", (False, True): b"\x00\x00\xff",
               (False, False): b"\xff\xff\xff"}
    data = b"".join(colours[a, b] for our_row, their_row in zip(ours, theirs) for a, b in zip(our_row, their_row))
    width, height = len(ours[0]), len(ours)
    picture = GdkPixbuf.Pixbuf.new_from_bytes(GLib.Bytes.new(data), GdkPixbuf.Colorspace.RGB, False, 8, width, height,
                                              3 * width)
    picture.savev(path, "png", [], [])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tests", default=os.path.join(os.path.dirname(__file__), "..", "build", "bin",
                                                       "qelt_preview_shapes_tests"))
    parser.add_argument("--work", help="keep the pictures and comparisons in this folder")
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory() as temporary:
        work = os.path.abspath(arguments.work or temporary)
        ours_folder, theirs_folder = os.path.join(work, "ours"), os.path.join(work, "impress")
        os.makedirs(ours_folder, exist_ok=True)
        os.makedirs(theirs_folder, exist_ok=True)
        names = our_pictures(os.path.abspath(arguments.tests), ours_folder)
        impress_pictures(theirs_folder, names)
        results = []
        for name in names:
            ours = painted(os.path.join(ours_folder, name + ".png"))
            theirs = painted(os.path.join(theirs_folder, name + ".png"))
            if (len(ours), len(ours[0])) != (len(theirs), len(theirs[0])):
                sys.exit(f"{name}: our picture is {len(ours[0])}x{len(ours)}, Impress's {len(theirs[0])}x{len(theirs)}")
            results.append((overlap(ours, theirs), name))
            if arguments.work:
                write_comparison(os.path.join(work, name + ".png"), ours, theirs)
    results.sort()
    for value, name in results:
        print(f"{value:6.3f}  {name}")
    values = [value for value, _ in results]
    print(f"{len(values)} shapes; mean {sum(values) / len(values):.3f}; median {values[len(values) // 2]:.3f}; "
          f"under 0.9: {sum(value < 0.9 for value in values)}; under 0.5: {sum(value < 0.5 for value in values)}")


if __name__ == "__main__":
    main()
