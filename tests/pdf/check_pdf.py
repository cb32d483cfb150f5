#!/usr/bin/python3
"""Checks PDF files against the clauses of PDF/A-2b (A-3b) and PDF/UA-1 that tagprint's PDF writer
could break. docs/pdf-standards.md says which clauses it covers and which it leaves to others.

usage: check_pdf.py [--archival] [--accessible] [--summary] FILE...

Each FILE is checked against the standards given, or without --archival and --accessible against
those its metadata claims (pdfaid, pdfuaid). Every failure is one line on stdout,
"FILE: STANDARD CLAUSE: what is wrong"; the exit status is 1 when there was one, 2 when a file
could not be read, 0 otherwise. --summary prints a JSON summary of each file instead (standards
claimed, structure element counts, tables, outline, page labels, attachments, failures) for tests
to compare.

It needs pikepdf (Debian: python3-pikepdf), which reads the file through qpdf.
"""
import json
import re
import sys
import xml.etree.ElementTree as ET

import pikepdf
from pikepdf import Array, Dictionary, Name, Stream, String

NS = {
    "x": "adobe:ns:meta/",
    "rdf": "http://www.w3.org/1999/02/22-rdf-syntax-ns#",
    "dc": "http://purl.org/dc/elements/1.1/",
    "xmp": "http://ns.adobe.com/xap/1.0/",
    "pdf": "http://ns.adobe.com/pdf/1.3/",
    "pdfaid": "http://www.aiim.org/pdfa/ns/id/",
    "pdfuaid": "http://www.aiim.org/pdfua/ns/id/",
    "pdfaExtension": "http://www.aiim.org/pdfa/ns/extension/",
    "pdfaSchema": "http://www.aiim.org/pdfa/ns/schema#",
    "pdfaProperty": "http://www.aiim.org/pdfa/ns/property#",
    "xml": "http://www.w3.org/XML/1998/namespace",
}
# The schemas a PDF/A reader knows without being told of them (PDF/A-2 6.6.2.3.1).
PREDEFINED = {
    NS["dc"], NS["xmp"], NS["pdf"], NS["pdfaid"], NS["rdf"], NS["x"],
    "http://ns.adobe.com/xap/1.0/rights/", "http://ns.adobe.com/xap/1.0/mm/",
    "http://ns.adobe.com/xap/1.0/bj/", "http://ns.adobe.com/xap/1.0/t/pg/",
    "http://ns.adobe.com/xap/1.0/sType/ResourceEvent#", "http://ns.adobe.com/xap/1.0/sType/ResourceRef#",
    "http://ns.adobe.com/photoshop/1.0/", "http://ns.adobe.com/exif/1.0/", "http://ns.adobe.com/tiff/1.0/",
    "http://ns.adobe.com/xap/1.0/g/img/", "http://ns.adobe.com/xap/1.0/sType/Version#",
    NS["pdfaExtension"], NS["pdfaSchema"], NS["pdfaProperty"], "http://www.aiim.org/pdfa/ns/type#",
    "http://www.aiim.org/pdfa/ns/field#",
}
STANDARD_TYPES = {
    "Document", "Part", "Art", "Sect", "Div", "BlockQuote", "Caption", "TOC", "TOCI", "Index",
    "NonStruct", "Private", "P", "H", "H1", "H2", "H3", "H4", "H5", "H6", "L", "LI", "Lbl", "LBody",
    "Table", "TR", "TH", "TD", "THead", "TBody", "TFoot", "Span", "Quote", "Note", "Reference",
    "BibEntry", "Code", "Link", "Annot", "Ruby", "RB", "RT", "RP", "Warichu", "WT", "WP", "Figure",
    "Formula", "Form",
}
TEXT_OPS = {"Tj", "TJ", "'", '"'}
PAINT_OPS = {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n", "sh", "Do", "INLINE IMAGE"}
FORBIDDEN_ACTIONS = {"Launch", "Sound", "Movie", "ResetForm", "ImportData", "JavaScript", "Hide",
                     "SetOCGState", "Rendition", "Trans", "GoTo3DView"}
ALLOWED_NAMED = {"NextPage", "PrevPage", "FirstPage", "LastPage"}


class Check:
    def __init__(self, path, archival, accessible):
        self.path = path
        self.failures = []
        self.archival = archival
        self.accessible = accessible
        self.summary = {}

    def fail(self, standard, clause, text):
        self.failures.append(f"{self.path}: {standard} {clause}: {text}")

    def a(self, clause, text):
        self.fail("PDF/A-2", clause, text)

    def ua(self, clause, text):
        self.fail("PDF/UA-1", clause, text)


def text_of(value):
    try:
        return str(value)
    except Exception:
        return ""


def name_of(value):
    return str(value)[1:] if isinstance(value, Name) else None


# ------------------------------------------------------------------------------------------------
# The file's bytes


def check_bytes(c, raw):
    m = re.match(rb"%PDF-1\.([0-7])\r?\n", raw)
    if not m:
        c.a("6.1.2", "the file does not begin with %PDF-1.n (n at most 7) and an end of line")
    else:
        second = raw[m.end():].split(b"\n", 1)[0]
        if not (second.startswith(b"%") and sum(1 for b in second[1:] if b > 127) >= 4):
            c.a("6.1.2", "the header is not followed by a comment of at least four bytes above 127")
    if not re.search(rb"%%EOF(\r\n|\r|\n)?$", raw):
        c.a("6.1.3", "there is data after the last %%EOF")
    # Outside streams, whose data may hold anything.
    outside = re.sub(rb"stream\r?\n.*?endstream", b"stream endstream", raw, flags=re.S)
    for m in re.finditer(rb"(?<![0-9])(\d+) (\d+) obj", outside):
        before = outside[m.start() - 1:m.start()] if m.start() else b"\n"
        after = outside[m.end():m.end() + 1]
        if before not in (b"\n", b"\r") or after not in (b"\n", b"\r"):
            c.a("6.1.8", f"object {int(m.group(1))} {int(m.group(2))} obj is not on a line of its own")
            break
    for m in re.finditer(rb"endobj", outside):
        if outside[m.start() - 1:m.start()] not in (b"\n", b"\r"):
            c.a("6.1.8", "an endobj keyword does not begin a line")
            break
    if re.search(rb"\bxref[ \t]", outside):
        c.a("6.1.4", "the xref keyword is not followed by an end of line")


# ------------------------------------------------------------------------------------------------
# Metadata


def xmp_properties(root):
    """Every simple property of every rdf:Description, as {(namespace, name): value}, where value
    is the text, or a list for rdf:Seq/Bag, or {lang: text} for rdf:Alt."""
    props = {}
    for desc in root.iter(f"{{{NS['rdf']}}}Description"):
        for key, value in desc.attrib.items():
            if key.startswith("{"):
                ns, name = key[1:].split("}")
                if ns != NS["rdf"]:
                    props[(ns, name)] = value
        for child in desc:
            ns, name = child.tag[1:].split("}")
            alt = child.find("rdf:Alt", NS)
            seq = child.find("rdf:Seq", NS)
            bag = child.find("rdf:Bag", NS)
            if alt is not None:
                props[(ns, name)] = {li.get(f"{{{NS['xml']}}}lang"): li.text or ""
                                     for li in alt.findall("rdf:li", NS)}
            elif seq is not None or bag is not None:
                props[(ns, name)] = [li.text or "" for li in (seq if seq is not None else bag)
                                     .findall("rdf:li", NS)]
            else:
                props[(ns, name)] = child.text or ""
    return props


def described_namespaces(root):
    uris = set()
    for e in root.iter(f"{{{NS['pdfaSchema']}}}namespaceURI"):
        uris.add((e.text or "").strip())
    return uris


def pdf_date_instant(text):
    m = re.match(r"D:(\d{4})(\d{2})?(\d{2})?(\d{2})?(\d{2})?(\d{2})?(Z|[+-]\d{2}'?\d{2}'?)?", text)
    if not m:
        return None
    parts = [int(g) if g else d for g, d in zip(m.groups()[:6], (0, 1, 1, 0, 0, 0))]
    return tuple(parts) + (normal_zone(m.group(7)),)


def xmp_date_instant(text):
    m = re.match(r"(\d{4})(?:-(\d{2}))?(?:-(\d{2}))?(?:T(\d{2}):(\d{2})(?::(\d{2}))?)?(Z|[+-]\d{2}:\d{2})?",
                 text)
    if not m:
        return None
    parts = [int(g) if g else d for g, d in zip(m.groups()[:6], (0, 1, 1, 0, 0, 0))]
    return tuple(parts) + (normal_zone(m.group(7)),)


def normal_zone(zone):
    if not zone or zone == "Z":
        return "+0000"
    digits = re.sub(r"[^0-9]", "", zone)
    return ("+0000" if digits == "0000" else zone[0] + digits)


def check_metadata(c, pdf):
    root_dict = pdf.Root
    claims = {"archival": None, "accessible": None}
    meta = root_dict.get("/Metadata")
    if meta is None:
        if c.archival:
            c.a("6.6.2.1", "the catalog has no Metadata stream")
        if c.accessible:
            c.ua("5", "the catalog has no Metadata stream (pdfuaid)")
        return claims, {}
    if "/Filter" in meta and c.archival:
        c.a("6.6.2.1", "the Metadata stream is filtered")
    raw = meta.read_bytes()
    header = re.search(rb"<\?xpacket begin=[^?]*\?>", raw)
    if c.archival:
        if not header:
            c.a("6.6.2.1", "the XMP packet has no xpacket header")
        elif re.search(rb"\b(bytes|encoding)=", header.group(0)):
            c.a("6.6.2.1", "the xpacket header has a bytes or encoding attribute")
    try:
        root = ET.fromstring(raw)
    except ET.ParseError as e:
        c.fail("XMP", "", f"the metadata is not well-formed XML ({e})")
        return claims, {}
    props = xmp_properties(root)
    part = props.get((NS["pdfaid"], "part"))
    conformance = props.get((NS["pdfaid"], "conformance"))
    if part:
        claims["archival"] = f"A-{part}{(conformance or '').lower()}"
    ua = props.get((NS["pdfuaid"], "part"))
    if ua:
        claims["accessible"] = f"UA-{ua}"
    # Which standards are checked: those asked for, else those claimed.
    if c.archival is None:
        c.archival = bool(part)
    if c.accessible is None:
        c.accessible = bool(ua)
    if c.archival:
        if part not in ("2", "3") or conformance not in ("B", "U", "A"):
            c.a("6.6.4", f"pdfaid:part {part} and pdfaid:conformance {conformance} are not PDF/A-2 or "
                         "PDF/A-3 identification")
        used = {ns for ns, _ in props}
        described = described_namespaces(root)
        for ns in sorted(used - PREDEFINED - described):
            c.a("6.6.2.3.1", f"the XMP schema {ns} is used but neither predefined nor described in "
                             "an extension schema")
    if c.accessible:
        if ua != "1":
            c.ua("5", f"pdfuaid:part is {ua!r}, not 1")
        title = props.get((NS["dc"], "title"))
        if not title or not any(v.strip() for v in title.values()):
            c.ua("7.1", "the metadata has no dc:title")
    return claims, props


def check_info(c, pdf, props, claims):
    info = pdf.trailer.get("/Info")
    if info is None:
        return
    # Versions some readers take from the information dictionary must be those of the metadata.
    for key, claim in (("/GTS_PDFA1Version", "archival"), ("/GTS_PDFUAVersion", "accessible")):
        if key in info and text_of(info[key]).lower() != f"pdf/{claims[claim] or ''}".lower():
            c.fail("XMP", "", f"{key[1:]} {text_of(info[key])!r} is not the metadata's "
                              f"{claims[claim]!r}")
    if not c.archival:
        return
    pairs = [
        ("/Title", (NS["dc"], "title"), "alt"),
        ("/Author", (NS["dc"], "creator"), "seq"),
        ("/Subject", (NS["dc"], "description"), "alt"),
        ("/Keywords", (NS["pdf"], "Keywords"), "text"),
        ("/Creator", (NS["xmp"], "CreatorTool"), "text"),
        ("/Producer", (NS["pdf"], "Producer"), "text"),
        ("/CreationDate", (NS["xmp"], "CreateDate"), "date"),
        ("/ModDate", (NS["xmp"], "ModifyDate"), "date"),
    ]
    for key, prop, kind in pairs:
        if key not in info:
            continue
        value = text_of(info[key])
        xmp = props.get(prop)
        if xmp is None:
            c.a("6.6", f"the document information has {key} but the metadata no {prop[1]}")
            continue
        if kind == "alt":
            xmp = xmp.get("x-default") if isinstance(xmp, dict) else None
        elif kind == "seq":
            xmp = xmp[0] if isinstance(xmp, list) and len(xmp) == 1 else None
        if kind == "date":
            same = pdf_date_instant(value) == xmp_date_instant(xmp or "")
        else:
            same = value == xmp
        if not same:
            c.a("6.6", f"{key} {value!r} and the metadata's {prop[1]} {xmp!r} differ")


# ------------------------------------------------------------------------------------------------
# File structure, colour, fonts, annotations, actions


def walk_resources(pdf):
    """(owner description, resources dictionary) for every page and every form XObject they use."""
    seen = set()
    out = []

    def visit(resources, owner):
        if not isinstance(resources, Dictionary):
            return
        key = resources.objgen if resources.is_indirect else id(resources)
        if key in seen:
            return
        seen.add(key)
        out.append((owner, resources))
        xobjects = resources.get("/XObject")
        if isinstance(xobjects, Dictionary):
            for name, x in xobjects.items():
                if isinstance(x, Stream) and x.get("/Subtype") == Name.Form:
                    visit(x.get("/Resources"), f"{owner} form {name}")

    for i, page in enumerate(pdf.pages, 1):
        visit(page.obj.get("/Resources"), f"page {i}")
    return out


def check_trailer(c, pdf):
    if "/Encrypt" in pdf.trailer:
        if c.archival:
            c.a("6.1.3", "the document is encrypted")
        if c.accessible:
            c.ua("7.16", "the document is encrypted")
    ids = pdf.trailer.get("/ID")
    if c.archival and (not isinstance(ids, Array) or len(ids) != 2):
        c.a("6.1.3", "the trailer has no ID of two strings")
    if len(pdf.objects) > 8388607 and c.archival:
        c.a("6.1.13", "more indirect objects than 8,388,607")


def output_intent(c, pdf):
    """The number of components of the PDF/A output intent's profile, or None."""
    intents = pdf.Root.get("/OutputIntents")
    components = None
    profiles = set()
    if isinstance(intents, Array):
        for intent in intents:
            if intent.get("/S") != Name("/GTS_PDFA1"):
                continue
            profile = intent.get("/DestOutputProfile")
            if not isinstance(profile, Stream):
                c.a("6.2.3", "the PDF/A output intent has no DestOutputProfile")
                continue
            profiles.add(profile.objgen)
            data = profile.read_bytes()
            if len(data) < 128 or data[36:40] != b"acsp":
                c.a("6.2.3", "the output intent's profile is not an ICC profile")
                continue
            major = data[8]
            if major > 4:
                c.a("6.2.3", f"the output intent's profile is ICC version {major}, above 4")
            space = data[16:20]
            n = {b"RGB ": 3, b"GRAY": 1, b"CMYK": 4}.get(space)
            if n is None or int(profile.get("/N", 0)) != n:
                c.a("6.2.3", f"the profile's colour space {space!r} and its /N {profile.get('/N')} do "
                             "not agree")
            if data[12:16] not in (b"prtr", b"mntr"):
                c.a("6.2.3", "the output intent's profile is neither an output nor a monitor profile")
            components = n
    if len(profiles) > 1:
        c.a("6.2.3", "the PDF/A output intents have different profiles")
    return components


def check_colour(c, pdf, components):
    if not c.archival:
        return
    used = set()
    for i, page in enumerate(pdf.pages, 1):
        for operands, op in pikepdf.parse_content_stream(page):
            op = str(op)
            if op in ("rg", "RG"):
                used.add("DeviceRGB")
            elif op in ("k", "K"):
                used.add("DeviceCMYK")
            elif op in ("g", "G"):
                used.add("DeviceGray")
    for owner, resources in walk_resources(pdf):
        xobjects = resources.get("/XObject")
        if not isinstance(xobjects, Dictionary):
            continue
        for name, x in xobjects.items():
            if not isinstance(x, Stream) or x.get("/Subtype") != Name.Image:
                continue
            space = name_of(x.get("/ColorSpace"))
            if space in ("DeviceRGB", "DeviceCMYK", "DeviceGray"):
                used.add(space)
            if x.get("/Interpolate") is True or bool(x.get("/Interpolate", False)):
                c.a("6.2.8", f"{owner} image {name} has Interpolate true")
            for key in ("/Alternates", "/OPI"):
                if key in x:
                    c.a("6.2.8", f"{owner} image {name} has {key[1:]}")
            if int(x.get("/BitsPerComponent", 8)) not in (1, 2, 4, 8, 16):
                c.a("6.2.8", f"{owner} image {name} has {x.get('/BitsPerComponent')} bits a component")
            if "/SMask" in x and "/Group" not in pdf.Root and components is None:
                c.a("6.2.10", f"{owner} image {name} is transparent without an output intent")
    if "DeviceRGB" in used and components != 3:
        c.a("6.2.4.3", "DeviceRGB is used without an RGB output intent")
    if "DeviceCMYK" in used and components != 4:
        c.a("6.2.4.3", "DeviceCMYK is used without a CMYK output intent")
    if "DeviceGray" in used and components is None:
        c.a("6.2.4.3", "DeviceGray is used without an output intent")


def check_xobjects(c, pdf):
    if not c.archival:
        return
    for owner, resources in walk_resources(pdf):
        xobjects = resources.get("/XObject")
        if not isinstance(xobjects, Dictionary):
            continue
        for name, x in xobjects.items():
            subtype = name_of(x.get("/Subtype"))
            if subtype == "PS" or x.get("/Subtype2") == Name("/PS"):
                c.a("6.2.9", f"{owner} uses the PostScript XObject {name}")
            if subtype == "Form":
                for key in ("/Ref", "/OPI", "/PS"):
                    if key in x:
                        c.a("6.2.9", f"{owner} form {name} has {key[1:]}")
        states = resources.get("/ExtGState")
        if isinstance(states, Dictionary):
            for name, gs in states.items():
                if "/TR" in gs or ("/TR2" in gs and gs["/TR2"] != Name("/Default")):
                    c.a("6.2.5", f"{owner} graphics state {name} has a transfer function")
                if "/HTP" in gs or "/HTO" in gs:
                    c.a("6.2.5", f"{owner} graphics state {name} has halftone keys")


def fonts_of(pdf):
    seen = {}
    for owner, resources in walk_resources(pdf):
        fonts = resources.get("/Font")
        if isinstance(fonts, Dictionary):
            for name, font in fonts.items():
                key = font.objgen if font.is_indirect else (owner, name)
                seen.setdefault(key, (f"{owner} font {name}", font))
    return list(seen.values())


def cmap_entries(data, kind):
    """Code to value entries of a CMap's bfchar, bfrange or cidchar blocks."""
    text = data.decode("latin-1")
    out = {}
    for block in re.findall(rf"begin{kind}(.*?)end{kind}", text, re.S):
        for code, value in re.findall(r"<([0-9A-Fa-f]+)>\s*(<[0-9A-Fa-f]*>|\d+)", block):
            out[int(code, 16)] = value
    return out


def check_fonts(c, pdf):
    for where, font in fonts_of(pdf):
        subtype = name_of(font.get("/Subtype"))
        descendants = font.get("/DescendantFonts")
        program_font = descendants[0] if subtype == "Type0" and isinstance(descendants, Array) else font
        descriptor = program_font.get("/FontDescriptor")
        embedded = isinstance(descriptor, Dictionary) and any(
            k in descriptor for k in ("/FontFile", "/FontFile2", "/FontFile3"))
        if subtype != "Type3" and not embedded:
            if c.archival:
                c.a("6.2.11.4.1", f"{where} ({font.get('/BaseFont')}) is not embedded")
            if c.accessible:
                c.ua("7.21.4.1", f"{where} ({font.get('/BaseFont')}) is not embedded")
        if subtype == "Type0":
            cid_subtype = name_of(program_font.get("/Subtype"))
            if c.archival and cid_subtype == "CIDFontType2" and "/CIDToGIDMap" not in program_font:
                c.a("6.2.11.3.2", f"{where} is a CIDFontType2 without a CIDToGIDMap")
            encoding = font.get("/Encoding")
            info = program_font.get("/CIDSystemInfo")
            if isinstance(encoding, Stream) and c.archival:
                einfo = encoding.get("/CIDSystemInfo")
                if (not isinstance(info, Dictionary) or not isinstance(einfo, Dictionary)
                        or text_of(info.get("/Registry")) != text_of(einfo.get("/Registry"))
                        or text_of(info.get("/Ordering")) != text_of(einfo.get("/Ordering"))
                        or int(info.get("/Supplement", 0)) > int(einfo.get("/Supplement", 0))):
                    c.a("6.2.11.3.1", f"{where}: the CIDSystemInfo of the CMap and the CIDFont differ")
                data = encoding.read_bytes()
                m = re.search(rb"/WMode\s+(\d+)", data)
                if int(encoding.get("/WMode", 0)) != (int(m.group(1)) if m else 0):
                    c.a("6.2.11.3.3", f"{where}: the CMap's WMode and its stream's differ")
                if re.search(rb"usecmap", data):
                    c.a("6.2.11.3.3", f"{where}: the embedded CMap uses another CMap")
            if c.accessible:
                unicode_map = font.get("/ToUnicode")
                if not isinstance(unicode_map, Stream):
                    c.ua("7.21.7", f"{where} has no ToUnicode map")
                    continue
                values = cmap_entries(unicode_map.read_bytes(), "bfchar")
                for code, value in values.items():
                    hex_value = value.strip("<>").upper()
                    if hex_value in ("", "0000", "FEFF", "FFFE"):
                        c.ua("7.21.7", f"{where}: code {code:X} maps to {hex_value or 'nothing'}")
                if isinstance(encoding, Stream):
                    codes = cmap_entries(encoding.read_bytes(), "cidchar")
                    ranges = re.findall(r"<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>\s*<",
                                        "".join(re.findall(r"beginbfrange(.*?)endbfrange",
                                                           unicode_map.read_bytes().decode("latin-1"),
                                                           re.S)))
                    covered = set(values)
                    for lo, hi in ranges:
                        covered.update(range(int(lo, 16), int(hi, 16) + 1))
                    missing = sorted(set(codes) - covered)
                    if missing:
                        c.ua("7.21.7", f"{where}: codes without a Unicode value: "
                                       + " ".join(f"{m:X}" for m in missing[:8]))


def glyph_lookup(font):
    """For a composite font: a function from a shown string's bytes to the CIDs and whether each
    is the .notdef glyph; None for fonts it cannot read."""
    if name_of(font.get("/Subtype")) != "Type0" or not isinstance(font.get("/DescendantFonts"), Array):
        return None
    cid_font = font["/DescendantFonts"][0]
    encoding = font.get("/Encoding")
    one_byte = set()
    codes = None  # code -> CID; None: Identity
    if isinstance(encoding, Stream):
        data = encoding.read_bytes().decode("latin-1")
        for block in re.findall(r"begincodespacerange(.*?)endcodespacerange", data, re.S):
            for lo, hi in re.findall(r"<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>", block):
                if len(lo) == 2:
                    one_byte.update(range(int(lo, 16), int(hi, 16) + 1))
        codes = {k: int(v) for k, v in cmap_entries(encoding.read_bytes(), "cidchar").items()}
        for block in re.findall(r"begincidrange(.*?)endcidrange", data, re.S):
            for lo, hi, first in re.findall(r"<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>\s*(\d+)", block):
                for n, code in enumerate(range(int(lo, 16), int(hi, 16) + 1)):
                    codes[code] = int(first) + n
    elif name_of(encoding) != "Identity-H":
        return None
    to_gid = None
    if name_of(cid_font.get("/Subtype")) == "CIDFontType2":
        mapping = cid_font.get("/CIDToGIDMap")
        if isinstance(mapping, Stream):
            table = mapping.read_bytes()
            to_gid = lambda cid: (table[2 * cid] << 8 | table[2 * cid + 1]) if 2 * cid + 1 < len(table) else 0

    def notdefs(data):
        found = 0
        i = 0
        while i < len(data):
            if data[i] in one_byte:
                code, i = data[i], i + 1
            else:
                code, i = (data[i] << 8 | data[i + 1]) if i + 1 < len(data) else data[i], i + 2
            cid = code if codes is None else codes.get(code, 0)
            gid = to_gid(cid) if to_gid else cid
            found += gid == 0
        return found

    return notdefs


def check_notdef(c, pdf):
    """Text shown with the .notdef glyph (PDF/A-2 6.2.11.8, PDF/UA-1 7.21.8)."""
    def scan(owner, stream, resources):
        fonts = resources.get("/Font") if isinstance(resources, Dictionary) else None
        lookups = {}
        current = None
        count = 0
        for operands, op in pikepdf.parse_content_stream(stream):
            op = str(op)
            if op == "Tf" and operands:
                key = str(operands[0])
                if key not in lookups:
                    font = fonts.get(key) if isinstance(fonts, Dictionary) else None
                    lookups[key] = glyph_lookup(font) if font is not None else None
                current = lookups[key]
            elif op in TEXT_OPS and current:
                for operand in operands:
                    items = operand if isinstance(operand, Array) else [operand]
                    for item in items:
                        if isinstance(item, String):
                            count += current(bytes(item))
        if count:
            if c.archival:
                c.a("6.2.11.8", f"{owner} shows the .notdef glyph {count} times")
            if c.accessible:
                c.ua("7.21.8", f"{owner} shows the .notdef glyph {count} times")

    for i, page in enumerate(pdf.pages, 1):
        scan(f"page {i}", page, page.obj.get("/Resources"))
    for owner, resources in walk_resources(pdf):
        xobjects = resources.get("/XObject")
        if isinstance(xobjects, Dictionary):
            for name, x in xobjects.items():
                if isinstance(x, Stream) and x.get("/Subtype") == Name.Form:
                    scan(f"{owner} form {name}", x, x.get("/Resources", resources))


def check_annotations(c, pdf):
    for i, page in enumerate(pdf.pages, 1):
        annots = page.obj.get("/Annots")
        if not isinstance(annots, Array):
            continue
        if c.accessible and len(annots) and page.obj.get("/Tabs") != Name("/S"):
            c.ua("7.18.3", f"page {i} has annotations but no /Tabs /S")
        for annot in annots:
            subtype = name_of(annot.get("/Subtype"))
            if c.archival:
                if subtype in ("3D", "Sound", "Screen", "Movie", "RichMedia"):
                    c.a("6.3.1", f"page {i} has a {subtype} annotation")
                flags = int(annot.get("/F", 0))
                if subtype != "Popup" and (not flags & 4 or flags & (1 | 2 | 32 | 256)):
                    c.a("6.3.2", f"page {i}: a {subtype} annotation is not flagged to print alone")
                rect = [float(v) for v in annot.get("/Rect", [0, 0, 0, 0])]
                zero = rect[0] == rect[2] or rect[1] == rect[3]
                if subtype not in ("Popup", "Link") and not zero and "/AP" not in annot:
                    c.a("6.3.3", f"page {i}: a {subtype} annotation has no appearance")
                if "/AA" in annot:
                    c.a("6.5.2", f"page {i}: an annotation has additional actions")
            if c.accessible and subtype not in ("Popup",):
                if not text_of(annot.get("/Contents", "")).strip():
                    c.ua("7.18.1", f"page {i}: a {subtype} annotation has no Contents")


def check_actions(c, pdf):
    if not c.archival:
        return
    names = pdf.Root.get("/Names")
    if isinstance(names, Dictionary) and "/JavaScript" in names:
        c.a("6.5.1", "the document holds JavaScript")
    for key in ("/AA",):
        if key in pdf.Root:
            c.a("6.5.2", "the catalog has additional actions")
    for i, page in enumerate(pdf.pages, 1):
        if "/AA" in page.obj:
            c.a("6.5.2", f"page {i} has additional actions")

    def action(a, where):
        if not isinstance(a, Dictionary):
            return
        kind = name_of(a.get("/S"))
        if kind in FORBIDDEN_ACTIONS:
            c.a("6.5.1", f"{where} has a {kind} action")
        if kind == "Named" and name_of(a.get("/N")) not in ALLOWED_NAMED:
            c.a("6.5.1", f"{where} has the named action {a.get('/N')}")
        following = a.get("/Next")
        if isinstance(following, Dictionary):
            action(following, where)
        elif isinstance(following, Array):
            for f in following:
                action(f, where)

    action(pdf.Root.get("/OpenAction"), "the catalog")
    for obj in pdf.objects:
        if isinstance(obj, Dictionary) and "/A" in obj:
            action(obj["/A"], f"object {obj.objgen[0]}")


def check_attachments(c, pdf, claimed_part):
    specs = []
    names = pdf.Root.get("/Names")
    tree = names.get("/EmbeddedFiles") if isinstance(names, Dictionary) else None

    def leaves(node):
        if not isinstance(node, Dictionary):
            return
        entries = node.get("/Names")
        if isinstance(entries, Array):
            for k in range(0, len(entries) - 1, 2):
                specs.append((text_of(entries[k]), entries[k + 1]))
        for kid in node.get("/Kids", []):
            leaves(kid)

    leaves(tree)
    associated = {a.objgen for a in pdf.Root.get("/AF", []) if a.is_indirect}
    for name, spec in specs:
        if c.accessible and ("/F" not in spec or "/UF" not in spec):
            c.ua("7.11", f"the attached file {name} has no F and UF")
        if not c.archival:
            continue
        if claimed_part == "2":
            c.a("6.8", f"the attached file {name} is not allowed in PDF/A-2 (it may be in PDF/A-3)")
            continue
        if "/AFRelationship" not in spec:
            c.fail("PDF/A-3", "6.8", f"the attached file {name} has no AFRelationship")
        if spec.is_indirect and spec.objgen not in associated:
            c.fail("PDF/A-3", "6.8", f"the attached file {name} is not associated with the document")
        ef = spec.get("/EF")
        stream = ef.get("/F") if isinstance(ef, Dictionary) else None
        if not isinstance(stream, Stream):
            c.fail("PDF/A-3", "6.8", f"the attached file {name} has no embedded stream")
            continue
        if "/Subtype" not in stream:
            c.fail("PDF/A-3", "6.8", f"the attached file {name} has no MIME type")
        params = stream.get("/Params")
        if not isinstance(params, Dictionary) or "/ModDate" not in params:
            c.fail("PDF/A-3", "6.8", f"the attached file {name} has no modification date")
    return [n for n, _ in specs]


# ------------------------------------------------------------------------------------------------
# Content streams


def check_content(c, pdf):
    """Marked content on each page: {page index: set of MCIDs}, checking nesting, limits and that
    everything painted is tagged or an artifact."""
    marks = {}
    for i, page in enumerate(pdf.pages, 1):
        stack = []  # ("mcid", n) | ("artifact",) | ("other",)
        depth = 0
        mcids = set()
        untagged = 0
        for operands, op in pikepdf.parse_content_stream(page):
            op = str(op)
            if op == "q":
                depth += 1
                if depth > 28 and c.archival:
                    c.a("6.1.13", f"page {i} nests q deeper than 28")
            elif op == "Q":
                depth -= 1
            elif op in ("BDC", "BMC"):
                tag = name_of(operands[0])
                props = operands[1] if op == "BDC" and len(operands) > 1 else None
                mcid = None
                if isinstance(props, Dictionary) and "/MCID" in props:
                    mcid = int(props["/MCID"])
                if tag == "Artifact":
                    if any(s[0] == "mcid" for s in stack) and c.accessible:
                        c.ua("7.1", f"page {i}: an artifact inside tagged content")
                    stack.append(("artifact",))
                elif mcid is not None:
                    if any(s[0] == "artifact" for s in stack) and c.accessible:
                        c.ua("7.1", f"page {i}: tagged content (MCID {mcid}) inside an artifact")
                    if any(s[0] == "mcid" for s in stack) and c.accessible:
                        c.ua("7.1", f"page {i}: MCID {mcid} inside another MCID's content")
                    if mcid in mcids and c.accessible:
                        c.ua("7.1", f"page {i}: MCID {mcid} is used twice")
                    mcids.add(mcid)
                    stack.append(("mcid", mcid))
                else:
                    stack.append(("other",))
            elif op == "EMC":
                if not stack:
                    c.fail("PDF", "", f"page {i}: EMC without BDC")
                else:
                    stack.pop()
            elif op in TEXT_OPS or op in PAINT_OPS:
                if not any(s[0] in ("mcid", "artifact") for s in stack):
                    untagged += 1
        if stack:
            c.fail("PDF", "", f"page {i}: marked content not ended")
        if untagged and c.accessible:
            c.ua("7.1", f"page {i}: {untagged} operators paint content neither tagged nor an artifact")
        marks[i - 1] = mcids
    return marks


# ------------------------------------------------------------------------------------------------
# Structure


def number_tree(node, out, depth=0):
    if not isinstance(node, Dictionary) or depth > 32:
        return
    nums = node.get("/Nums")
    if isinstance(nums, Array):
        for k in range(0, len(nums) - 1, 2):
            out[int(nums[k])] = nums[k + 1]
    for kid in node.get("/Kids", []):
        number_tree(kid, out, depth + 1)


def check_structure(c, pdf, marks):
    root = pdf.Root
    summary = {"types": {}, "tables": [], "headings": [], "figures": []}
    mark = root.get("/MarkInfo")
    if not isinstance(mark, Dictionary) or mark.get("/Marked") is not True:
        c.ua("7.1", "the catalog's MarkInfo does not say Marked true")
    if isinstance(mark, Dictionary) and mark.get("/Suspects") is True:
        c.ua("7.1", "the catalog's MarkInfo says Suspects true")
    prefs = root.get("/ViewerPreferences")
    if not isinstance(prefs, Dictionary) or prefs.get("/DisplayDocTitle") is not True:
        c.ua("7.1", "ViewerPreferences does not say DisplayDocTitle true")
    lang = text_of(root.get("/Lang", ""))
    if not re.fullmatch(r"[A-Za-z]{2,3}(-[A-Za-z0-9]{1,8})*", lang):
        c.ua("7.2", f"the catalog's Lang {lang!r} is not a language tag")
    tree = root.get("/StructTreeRoot")
    if not isinstance(tree, Dictionary):
        c.ua("7.1", "there is no StructTreeRoot")
        return summary
    role_map = tree.get("/RoleMap", Dictionary())
    parent_tree = {}
    number_tree(tree.get("/ParentTree"), parent_tree)
    if "/ParentTree" not in tree:
        c.ua("7.1", "the StructTreeRoot has no ParentTree")

    pages = {p.objgen: n for n, p in enumerate(pdf.pages)}
    owned = {}  # (page index, mcid) -> element objgen
    annotations_owned = {}  # annotation objgen -> element objgen
    seen = set()

    def role(element):
        s = name_of(element.get("/S")) or ""
        hops = 0
        while s not in STANDARD_TYPES and hops < 8 and f"/{s}" in role_map:
            s = name_of(role_map[f"/{s}"]) or s
            hops += 1
        return s

    def visit(element, parent_role, parent, path):
        key = element.objgen if element.is_indirect else None
        if key in seen:
            c.ua("7.1", f"structure element {key} is reached twice")
            return
        if key:
            seen.add(key)
        s = role(element)
        summary["types"][s] = summary["types"].get(s, 0) + 1
        if s not in STANDARD_TYPES:
            c.ua("7.1", f"the structure type {element.get('/S')} is neither standard nor role-mapped")
        if parent is not None and element.get("/P") is not None and element.get("/P").is_indirect:
            if element["/P"].objgen != parent.objgen:
                c.fail("PDF", "14.7.2", f"{s} element {key}'s /P is not its parent")
        # Nesting of tables.
        if s == "TR" and parent_role not in ("Table", "THead", "TBody", "TFoot"):
            c.ua("7.5", f"a TR inside {parent_role}")
        if s in ("TH", "TD") and parent_role != "TR":
            c.ua("7.5", f"a {s} inside {parent_role}")
        if s in ("THead", "TBody", "TFoot") and parent_role != "Table":
            c.ua("7.5", f"a {s} inside {parent_role}")
        if s == "Figure":
            summary["figures"].append(text_of(element.get("/Alt", "")))
            if not text_of(element.get("/Alt", "")).strip() and not text_of(
                    element.get("/ActualText", "")).strip():
                c.ua("7.3", f"a Figure ({key}) has no alternative text")
        if re.fullmatch(r"H[1-6]", s):
            summary["headings"].append(int(s[1]))
        page = element.get("/Pg")
        kids = element.get("/K")
        if kids is None:
            kids = []
        elif not isinstance(kids, Array):
            kids = [kids]
        children = []
        for kid in kids:
            if isinstance(kid, int) or (hasattr(kid, "is_integer") and kid.is_integer):
                if page is None or page.objgen not in pages:
                    c.fail("PDF", "14.7.4", f"{s} element {key} has MCID {int(kid)} but no page")
                    continue
                owned[(pages[page.objgen], int(kid))] = key
            elif isinstance(kid, Dictionary):
                kind = name_of(kid.get("/Type"))
                if kind == "MCR":
                    kpage = kid.get("/Pg", page)
                    if kpage is None or kpage.objgen not in pages:
                        c.fail("PDF", "14.7.4", f"{s} element {key} has a marked-content reference "
                                                "without a page")
                        continue
                    owned[(pages[kpage.objgen], int(kid["/MCID"]))] = key
                elif kind == "OBJR":
                    obj = kid.get("/Obj")
                    if obj is None:
                        c.fail("PDF", "14.7.4", f"{s} element {key} refers to no object")
                        continue
                    annotations_owned[obj.objgen] = (key, s)
                elif "/S" in kid:
                    children.append(kid)
                else:
                    c.fail("PDF", "14.7.2", f"{s} element {key} has a kid that is no element")
            else:
                c.fail("PDF", "14.7.2", f"{s} element {key} has a kid of the wrong kind")
        if s == "Table":
            table = {"THead": 0, "TBody": 0, "TFoot": 0, "rows": 0, "TD": 0, "TH": 0,
                     "repeatedHeaderRows": 0, "widths": set()}
            summary["tables"].append(table)
            path = path + [table]
        table = path[-1] if path else None
        if table is not None:
            if s in ("THead", "TBody", "TFoot") and parent_role == "Table":
                table[s] += 1
            if s == "TR":
                table["rows"] += 1
                if "repeat" in text_of(element.get("/T", "")).lower():
                    table["repeatedHeaderRows"] += 1
                width = 0
                for child in children:
                    if role(child) in ("TH", "TD"):
                        width += int(attribute(child, "/ColSpan", 1))
                table["widths"].add(width)
            if s in ("TD", "TH"):
                table[s] += 1
            if s == "TD" and attribute(element, "/Headers", None) is not None:
                table["headers"] = True
            if s == "TH" and attribute(element, "/Scope", None) is None and not table.get("headers"):
                c.ua("7.5", f"a TH ({key}) has no Scope")
        for child in children:
            visit(child, s, element, path)

    top = tree.get("/K")
    for element in (top if isinstance(top, Array) else [top] if top is not None else []):
        if isinstance(element, Dictionary):
            visit(element, "StructTreeRoot", None, [])

    for table in summary["tables"]:
        if table["THead"] > 1:
            c.ua("7.5", f"a Table has {table['THead']} THead")
        if table["TFoot"] > 1:
            c.ua("7.5", f"a Table has {table['TFoot']} TFoot")
        if len(table["widths"]) > 1:
            c.ua("7.5", f"a Table's rows span different numbers of columns: {sorted(table['widths'])}")
        table["widths"] = sorted(table["widths"])

    headings = summary["headings"]
    if headings and headings[0] != 1:
        c.ua("7.4.2", f"the first heading is H{headings[0]}")
    for a, b in zip(headings, headings[1:]):
        if b > a + 1:
            c.ua("7.4.2", f"an H{b} follows an H{a}")
            break

    # Every MCID of every page is in the parent tree and in the element that tree names; every
    # element's marked content exists on its page.
    for n, page in enumerate(pdf.pages):
        mcids = marks.get(n, set())
        if not mcids:
            continue
        key = page.obj.get("/StructParents")
        if key is None:
            c.ua("7.1", f"page {n + 1} has marked content but no StructParents")
            continue
        entry = parent_tree.get(int(key))
        if not isinstance(entry, Array):
            c.ua("7.1", f"page {n + 1}'s StructParents {int(key)} is not in the parent tree")
            continue
        for mcid in sorted(mcids):
            if mcid >= len(entry) or not isinstance(entry[mcid], Dictionary):
                c.ua("7.1", f"page {n + 1}: MCID {mcid} is not in the parent tree")
                continue
            element = entry[mcid]
            if owned.get((n, mcid)) != element.objgen:
                c.ua("7.1", f"page {n + 1}: MCID {mcid}'s parent-tree element does not hold it")
    for (n, mcid), key in owned.items():
        if mcid not in marks.get(n, set()):
            c.fail("PDF", "14.7.4", f"element {key} holds MCID {mcid} of page {n + 1}, which the "
                                    "page does not have")

    # Annotations belong to the tree, links to Link elements.
    for n, page in enumerate(pdf.pages):
        for annot in page.obj.get("/Annots", []):
            subtype = name_of(annot.get("/Subtype"))
            if subtype == "Popup":
                continue
            owner = annotations_owned.get(annot.objgen)
            if owner is None:
                c.ua("7.18.1", f"page {n + 1}: a {subtype} annotation is not in the structure tree")
                continue
            key = annot.get("/StructParent")
            entry = parent_tree.get(int(key)) if key is not None else None
            if not isinstance(entry, Dictionary) or entry.objgen != owner[0]:
                c.ua("7.18.1", f"page {n + 1}: a {subtype} annotation's StructParent does not lead "
                               "to its element")
            if subtype == "Link" and owner[1] != "Link":
                c.ua("7.18.5", f"page {n + 1}: a link annotation inside {owner[1]}, not Link")
    return summary


def attribute(element, key, default):
    attrs = element.get("/A")
    for a in (attrs if isinstance(attrs, Array) else [attrs] if attrs is not None else []):
        if isinstance(a, Dictionary) and key in a:
            value = a[key]
            return name_of(value) or value
    return default


# ------------------------------------------------------------------------------------------------
# Navigation


def outline_of(pdf):
    pages = {p.objgen: n + 1 for n, p in enumerate(pdf.pages)}
    entries = []

    def walk(item, level, guard):
        while isinstance(item, Dictionary) and guard[0] < 100000:
            guard[0] += 1
            dest = item.get("/Dest")
            if dest is None and isinstance(item.get("/A"), Dictionary):
                dest = item["/A"].get("/D")
            page = pages.get(dest[0].objgen) if isinstance(dest, Array) and len(dest) else None
            entries.append({"title": text_of(item.get("/Title", "")), "level": level, "page": page})
            walk(item.get("/First"), level + 1, guard)
            item = item.get("/Next")

    outlines = pdf.Root.get("/Outlines")
    if isinstance(outlines, Dictionary):
        walk(outlines.get("/First"), 1, [0])
    return entries


def labels_of(pdf):
    labels = pdf.Root.get("/PageLabels")
    found = {}
    number_tree(labels, found)
    return [[k, name_of(v.get("/S")), int(v.get("/St", 1)), text_of(v.get("/P", ""))]
            for k, v in sorted(found.items())]


# ------------------------------------------------------------------------------------------------


def check_file(path, archival, accessible):
    c = Check(path, archival, accessible)
    with open(path, "rb") as f:
        raw = f.read()
    pdf = pikepdf.open(path)
    claims, props = check_metadata(c, pdf)
    if c.archival:
        check_bytes(c, raw)
    check_trailer(c, pdf)
    check_info(c, pdf, props, claims)
    components = output_intent(c, pdf) if c.archival else None
    if c.archival and components is None:
        c.a("6.2.3", "there is no PDF/A output intent")
    check_colour(c, pdf, components)
    check_xobjects(c, pdf)
    check_fonts(c, pdf)
    if c.archival or c.accessible:
        check_notdef(c, pdf)
    check_annotations(c, pdf)
    check_actions(c, pdf)
    attachments = check_attachments(c, pdf, (claims["archival"] or "A-?")[2])
    marks = check_content(c, pdf)
    structure = {}
    if c.accessible:
        structure = check_structure(c, pdf, marks)
    c.summary = {
        "file": path,
        "claims": claims,
        "pages": len(pdf.pages),
        "structure": structure,
        "outline": outline_of(pdf),
        "pageLabels": labels_of(pdf),
        "attachments": attachments,
        "lang": text_of(pdf.Root.get("/Lang", "")),
        "failures": c.failures,
    }
    return c


def main(argv):
    archival = accessible = None
    summary = False
    files = []
    for arg in argv:
        if arg == "--archival":
            archival = True
        elif arg == "--accessible":
            accessible = True
        elif arg == "--summary":
            summary = True
        elif arg.startswith("--"):
            print(f"check_pdf.py: unknown option {arg}", file=sys.stderr)
            return 2
        else:
            files.append(arg)
    if not files:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    if archival and accessible is None:
        accessible = False
    if accessible and archival is None:
        archival = False
    failed = False
    summaries = []
    for path in files:
        try:
            c = check_file(path, archival, accessible)
        except (OSError, pikepdf.PdfError) as e:
            print(f"{path}: cannot be read: {e}", file=sys.stderr)
            return 2
        failed = failed or bool(c.failures)
        if summary:
            summaries.append(c.summary)
        else:
            for line in c.failures:
                print(line)
    if summary:
        print(json.dumps(summaries if len(summaries) > 1 else summaries[0], indent=1))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
