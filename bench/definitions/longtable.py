"""The same sales as a ReportLab LongTable: the columns of bench/definitions/sales.toml, the gross
amount computed and credits in red, a header row repeated on every page, A4.

    python3 longtable.py SALES.CSV OUT.PDF
"""
import csv
import sys

from reportlab.lib import colors
from reportlab.lib.pagesizes import A4
from reportlab.platypus import LongTable, SimpleDocTemplate, TableStyle

source, target = sys.argv[1], sys.argv[2]
rows = [["Region", "Branch", "Date", "Customer", "Item", "Qty", "Amount", "Gross"]]
style = [("FONT", (0, 0), (-1, -1), "Helvetica", 7), ("ALIGN", (5, 0), (-1, -1), "RIGHT"),
         ("LINEBELOW", (0, 0), (-1, 0), 0.5, colors.black)]
with open(source, newline="") as f:
    for i, r in enumerate(csv.DictReader(f), start=1):
        amount = float(r["Amount"])
        rows.append([r["Region"], r["Branch"], r["Date"], r["Customer"], r["Item"], r["Qty"],
                     f"{amount:,.2f}", f"{amount * 1.19:,.2f}"])
        if amount < 0:
            style.append(("TEXTCOLOR", (6, i), (7, i), colors.red))
table = LongTable(rows, repeatRows=1)
table.setStyle(TableStyle(style))
SimpleDocTemplate(target, pagesize=A4).build([table])
