#!/usr/bin/env python3
"""Writes the demonstration files: the sample tagged texts, the calibration grid and the readme
(OEM code page 437, CR LF line ends, as applications write them), and the two button bitmaps and
the program icon, drawn here pixel by pixel.

Run from this folder: python3 make_samples.py
"""
import struct

CRLF = "\r\n"


def write_text(name, lines):
    text = CRLF.join(lines) + CRLF
    with open(name, "wb") as f:
        f.write(text.encode("cp437"))


# --------------------------------------------------------------------------------------------
# Mixed fonts, no graphics.
def sampl_pa1():
    rows = [
        ("03/02/97", "INV-2291", "Seed trays, 40 cells (x 20)", "118.40"),
        ("03/04/97", "INV-2304", "Terracotta pots, 12 cm (x 48)", "86.40"),
        ("03/07/97", "CRN-0117", "Credit: damaged delivery", "-21.60"),
        ("03/11/97", "INV-2342", "Garden twine, jute, 5 rolls", "14.75"),
        ("03/15/97", "INV-2388", "Rose fertiliser, 10 kg", "32.90"),
        ("03/18/97", "PAY-0931", "Payment received - thank you", "-200.00"),
        ("03/22/97", "INV-2415", "Hose reel with 25 m hose", "54.00"),
        ("03/27/97", "INV-2451", "Pruning shears, bypass", "23.45"),
    ]
    lines = [
        "<f6>Northwind Garden Supplies<f1,p1900>Page No. 1",
        "",
        "<f3>Wholesale horticultural supplies since 1962",
        "",
        "<f5>Statement of account<f1,p1500>Date:<f1,p1750>03/31/97",
        "",
        "<f2>Customer<f2,p1300>Account",
        "<f1>M\u00fcller & S\u00f6hne Gartenbau<f1,p1300>40-1187",
        "<f1>Riverside Industrial Park, Unit 7<f1,p1300>Terms: 30 days net",
        "Kingsbridge KB4 7TQ",
        "",
        "<f2>Date<f2,p550>Reference<f2,p900>Description<f2,p1850>Amount",
    ]
    for date, ref, text, amount in rows:
        lines.append(f"<f1>{date}<f1,p550>{ref}<f1,p900>{text}<f1,p1850>{amount:>9}")
    lines += [
        "",
        "<f2>Balance due<f2,p1850>   108.30",
        "",
        "<f4>Lines in font 4 are the job's Courier New, 12 points, so columns of",
        "<f4>figures line up:  Opening balance  ....  200.00",
        "<f4,s9>Movements  .........  -91.70",
        "<f4,s9>Closing balance  ...  108.30",
        "",
        "A line without a font tag keeps the font of the line before it.",
        "",
        "<f3>Prices include VAT at 17.5 %.<f1> Questions? Call<f2> 01548 550 112<f1>.",
    ]
    lines += [
        "<f6>Northwind Garden Supplies<f1,p1900>Page No. 2",
        "",
        "",
        "<f5>Remittance advice",
        "",
        "<f1>Please return this part with your payment.",
        "",
        "<f2>Account<f1,p700>40-1187<f2,p1300>Amount due<f1,p1850>   108.30",
        "<f2>Customer<f1,p700>M\u00fcller & S\u00f6hne Gartenbau",
        "",
        "<f1>Cheques payable to<f2> Northwind Garden Supplies Ltd<f1>.",
        "Bank transfer: sort code 40-11-87, account 3319 2208.",
    ]
    write_text("SamplPA1.txt", lines)


# --------------------------------------------------------------------------------------------
# Fonts, boxes, shaded boxes, shading, lines and a bitmap on several pages. A graphic tag's top
# is 0 at the bottom of the line it stands on; "<e>" and "<h>" pull the last box or line down to
# their own line.
def sampl_pa2():
    regions = [
        ("North", [("Seeds", 1240.50), ("Tools", 860.00), ("Pots", 412.25)]),
        ("South", [("Seeds", 990.00), ("Tools", 1105.75), ("Pots", 388.00)]),
        ("East", [("Seeds", 1512.40), ("Tools", 702.10), ("Pots", 455.90)]),
        ("West", [("Seeds", 870.00), ("Tools", 933.30), ("Pots", 301.60)]),
    ]

    def page(number, region_rows):
        lines = [
            "<t><g -0.1,7.2,-0.25,0.4,1,,EDIT.BMP><f6>Quarterly Sales Report<f1,p1700>Page No. "
            + str(number),
            "",
            "<f3>First quarter 1997, all figures in pounds sterling",
            "<b 0,0.6,0.17,8.0,1,,>",
            "<f2>Region<f2,p900>Product<f2,p1500>Units<f2,p1900>Amount",
            "<l 0,0.6,0,8.0,1,,>",
        ]
        total = 0.0
        for name, products in region_rows:
            lines.append(f"<f5>{name}<b 0,0.6,0,8.0,1,,><l 0,2.95,0,2.95,1,,>")
            for i, (product, amount) in enumerate(products):
                units = int(amount / 3.7)
                # The last line of a region pulls its box and its rule down to itself.
                ends = "<e><h>" if i == len(products) - 1 else ""
                lines.append(
                    f"<f1,p900>{product}<f1,p1500>{units:>6}<f1,p1900>{amount:>10,.2f}{ends}"
                )
                total += amount
        lines += [
            "<s 0,5.6,0.17,8.0,1,,>",
            f"<f2,p1500>Total<f2,p1900>{total:>10,.2f}",
            "",
            "<c 0,0.6,0.5,8.0,1,,>",
            "<f3,p250>Shaded boxes keep their outline; shading without a box has none.",
            "<f1,p250>Printed on <Printer>.",
        ]
        return lines

    # Pages padded with blank lines to 56, which fit every printer: a printer whose printable
    # area leaves less than 10 inches below the top margin breaks a 60-line page by itself.
    lines = page(1, regions[:2])
    lines += [""] * (56 - len(lines))
    lines += page(2, regions[2:])
    lines += [""] * (112 - len(lines))
    lines += [
        "<t><f6>Notes<f1,p1700>Page No. 3",
        "",
        "",
        "<f1>1. Units are estimated from the amount at an average price of 3.70.",
        "<f1>2. The West region moved to the new warehouse in February.",
        "",
        "<l 0,0.6,0,8.0,1,,>",
        "<f3>End of report",
        "<end>",
        "Nothing after the end mark is printed.",
    ]
    write_text("SamplPA2.txt", lines)


# --------------------------------------------------------------------------------------------
# The calibration test grid: inch rulers across, numbered lines down, boxes and rules at known
# places on the paper. A graphic tag on line n with top t lands at t + 0.3 + n/6 inches from the
# paper's top, so the boxes below are given for the lines they stand on.
def printest():
    ruler = "<f1,p250>|"
    for dots in range(300, 2251, 150):
        mark = "|" if dots % 300 == 0 else "'"
        label = f"{dots // 300}" if dots % 300 == 0 else ""
        ruler += f"<f1,p{dots}>{mark}{label}"
    lines = [
        "<t><f5>Printer calibration test grid",
        "<f1>Positions across: dots of 1/300 inch from the printable area's left edge (ruler in"
        " inches).",
        "<f1>From the paper's corner: boxes 1-3 in and 4-6 in across, 1-2 in down; a rule at 7 in"
        " from 1 to 10 in down.",
        ruler,
        # Line 5 carries the graphics: top 1.0 - 0.3 - 5/6 = -0.13 puts a top edge 1 inch down.
        "<b -0.13,1,0.87,3,1,,><c -0.13,4,0.87,6,1,,><l -0.13,7,8.87,7,1,,>"
        "<f3,p250>0.83 in<f3,p550>1.83 in<f3,p850>2.83 in<f3,p1150>3.83 in<f3,p1450>4.83 in"
        "<f3,p1750>5.83 in",
    ]
    for n in range(6, 61):
        text = f"<f4>{n:02d}"
        if n % 6 == 0:
            text += f"<f1,p1000>line {n}: {(n - 1) / 6:.2f} in below the first line"
        lines.append(text)
    write_text("PRINTEST.TXT", lines)


# --------------------------------------------------------------------------------------------
def readme():
    lines = """TAGGED TEXT PRINTING - READ ME
==============================

A tagged text is an ordinary report text, already laid out in lines and
pages, with short tags in angle brackets that choose fonts, place text and
draw boxes, shading, lines and pictures. Write it with any program; keep it
in the DOS (OEM) character set with CR LF line ends. Tags are case-sensitive.

PAGES
  A line holding "Page No." within its first 89 characters starts a new page
  (from the fourth line of the text on). Pages of 60 lines may be padded with
  blank lines: after every 60th line the blank lines that follow are skipped.
  Every line takes 1/6 inch, whatever fonts it uses.

FONTS
  <f1> ... <f6>   print the rest of the line (up to the next <f) in font 1 to
                  6 of the application's font table; any other digit chooses
                  the base font (Courier, 12 points). A font stays in force
                  on the lines that follow until the next font tag.
  <f1,s4>         the same, with 4 blanks in front (0 to 99 blanks: <f1,s12>).
  <f2,p900>       the same, starting 900 dots from the left edge (a dot is
                  1/300 inch after calibration).
  Text before the first font tag of a line prints in the base font. Lines
  that use font tags start 250 dots from the left edge. At most 20 pieces of
  text are printed on one line.

GRAPHICS (only read when the text contains <t> somewhere)
  <b top,left,bottom,right,pen,,>  box
  <c top,left,bottom,right,pen,,>  box filled with light grey
  <s top,left,bottom,right,pen,,>  grey shading without a box
  <l top,left,bottom,right,pen,,>  line from (left, top) to (right, bottom)
  <g top,left,bottom,width,pen,,FILE.BMP>  picture from a bitmap file
  <e>     pulls the bottom of the last box down to this line
  <h>     pulls the end of the last line down to this line
  All values are inches: left and right from the paper's left edge, top and
  bottom from the line the tag stands on. Pen is 1. Every tag needs all six
  commas. At most 8 graphic tags are read from one line; they are removed
  from the printed text.

OTHER TAGS
  <Printer>   replaced by the name of the printer chosen for the application
  <end>       nothing after it is printed
  <endsp>     ends the text of a spool file

CALIBRATION
  Printers differ in where they put the first line and how wide a dot is.
  The program measures the printer when it first starts and keeps the
  values in MyApp.ini. Utilities - Print Position Adjustments lets you
  correct them and print the test grid PRINTEST.TXT: its rulers and boxes
  should land at the inch marks they name.

COMPOSING A TEXT FROM OUTPUT COMMANDS
  Programs that write reports as commands of the form
      @ row, column SAY value
  can hand each command to ToText, which places the value at that row and
  column of a growing text, and take the finished text with GetText. A row
  lower than the one before starts a new page. MemWrap cuts a long text into
  lines of a given width, one line per call, for such commands. Add the tags
  above to the values to choose fonts and draw boxes.

THE SAMPLES
  SamplPA1.txt   a statement printed in mixed fonts, no graphics
  SamplPA2.txt   a sales report with boxes, shading, lines and a picture
  PRINTEST.TXT   the calibration test grid
""".split("\n")
    write_text("Readme.txt", lines[:-1])


# --------------------------------------------------------------------------------------------
# Pictures: a grid of rows of (r, g, b), top row first.
def bmp24(name, pixels):
    height = len(pixels)
    width = len(pixels[0])
    row_size = (width * 3 + 3) & ~3
    data = b""
    for row in reversed(pixels):  # bottom-up
        line = b"".join(struct.pack("BBB", b, g, r) for (r, g, b) in row)
        data += line + b"\0" * (row_size - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(name, "wb") as f:
        f.write(header + info + data)


def ico32(name, pixels):
    height = len(pixels)
    width = len(pixels[0])
    xor = b""
    for row in reversed(pixels):
        xor += b"".join(struct.pack("BBBB", b, g, r, 255) for (r, g, b) in row)
    and_mask = b"\0" * (((width + 31) // 32) * 4 * height)
    info = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, len(xor) + len(and_mask),
                       0, 0, 0, 0)
    image = info + xor + and_mask
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", width, height, 0, 0, 1, 32, len(image), 6 + 16)
    with open(name, "wb") as f:
        f.write(header + entry + image)


GREY = (192, 192, 192)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
DARK = (128, 128, 128)


def canvas(size, colour):
    return [[colour] * size for _ in range(size)]


def edit_bitmap():
    # A sheet of paper with text lines and a pencil across it.
    p = canvas(24, GREY)
    for y in range(2, 22):
        for x in range(4, 17):
            p[y][x] = WHITE
    for y in range(2, 22):
        p[y][4] = p[y][16] = DARK
    for x in range(4, 17):
        p[2][x] = p[21][x] = DARK
    for y in range(5, 19, 3):
        for x in range(6, 15):
            p[y][x] = (0, 0, 128)
    for i in range(11):
        x, y = 10 + i, 18 - i
        for dx in range(-1, 2):
            if 0 <= x + dx < 24:
                p[y][x + dx] = (255, 200, 0)
        p[y][min(23, x + 2)] = BLACK
    p[19][9] = p[20][8] = BLACK
    bmp24("edit.bmp", p)


def exit_bitmap():
    # An open door with an arrow leaving it.
    p = canvas(24, GREY)
    for y in range(3, 21):
        for x in range(3, 11):
            p[y][x] = (128, 64, 0)
        p[y][2] = p[y][11] = BLACK
    for x in range(2, 12):
        p[2][x] = BLACK
    p[12][9] = (255, 255, 0)
    for x in range(12, 21):
        p[11][x] = p[12][x] = (200, 0, 0)
    for i in range(4):
        p[11 - i][20 - i] = p[12 + i][20 - i] = (200, 0, 0)
    bmp24("exit.bmp", p)


def program_icon():
    # A "Z" on a blue square with a page corner.
    p = canvas(32, (0, 64, 160))
    for y in range(32):
        p[y][0] = p[y][31] = BLACK
    for x in range(32):
        p[0][x] = p[31][x] = BLACK
    for x in range(7, 25):
        for t in range(3):
            p[6 + t][x] = WHITE
            p[23 + t][x] = WHITE
    for i in range(15):
        y = 9 + i
        x = 23 - i
        for dx in range(-1, 2):
            p[y][x + dx] = WHITE
    for y in range(1, 8):
        for x in range(31 - (8 - y), 31):
            p[y][x] = (230, 230, 230)
    ico32("zozadev.ico", p)


if __name__ == "__main__":
    sampl_pa1()
    sampl_pa2()
    printest()
    readme()
    edit_bitmap()
    exit_bitmap()
    program_icon()
