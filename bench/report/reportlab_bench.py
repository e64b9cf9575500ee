#!/usr/bin/python3
"""The receivables-shaped report with ReportLab (platypus), over the same generated rows as
GeneratedPipeline.cpp: A4 landscape, page header with the column headings, three group levels
(account, emission date, customer) kept together per customer, national and foreign totals per
group and for the report. Prints one line like report_bench."""
import datetime
import resource
import sys
import time

from reportlab.lib import colors
from reportlab.lib.pagesizes import A4, landscape
from reportlab.lib.units import mm
from reportlab.platypus import KeepTogether, SimpleDocTemplate, Table, TableStyle

AGENTS = ["Representações Paulista Ltda", "Agência Sul Comércio", "Norte Vendas e Serviços",
          "Carlos Almeida ME"]
CUSTOMERS = ["Comercial Andrade Ltda", "Distribuidora Boa Vista S/A", "Mercado Central de Campinas",
             "Atacado São Jorge Ltda", "Farmácias Vida Nova", "Construtora Horizonte S/A",
             "Padaria Pão Dourado", "Metalúrgica Ipiranga Ltda"]
BASE = datetime.date(2024, 1, 1)
# (left mm, width mm, right-aligned) of the 17 columns, as in ShapedReport.cpp
COLS = [(1.3, 6.1, 0), (7.7, 7.1, 1), (15.6, 13.5, 0), (29.9, 14.6, 0), (44.7, 7.4, 1),
        (52.7, 4.8, 1), (58.2, 17.7, 1), (76.2, 14.0, 1), (90.7, 12.7, 1), (105.8, 12.2, 1),
        (119.9, 19.8, 1), (140.5, 11.9, 1), (153.2, 17.7, 1), (172.0, 32.0, 0), (205.1, 10.6, 1),
        (216.7, 36.8, 0), (254.5, 29.8, 0)]
HEADINGS = ["Emp.", "Local", "Emissão", "Vencimento", "Prazo", "", "Valor Bruto", "Acréscimo",
            "Desconto", "Líquido", "Líquido Atualizado", "Chave", "Documento", "Agente", "Código",
            "Cliente", "CNPJ"]
WIDTHS = [w * mm for (_, w, _) in COLS]


def money(cents):
    s = f"{abs(cents) // 100:,}".replace(",", ".") + "," + f"{abs(cents) % 100:02d}"
    return f"({s})" if cents < 0 else s


def row(i):
    account, day, customer = i // 20000, i // 400, i // 8
    bruto = (i * 7919) % 1000000 + 1000
    acresc, desc = (i % 50) * 37, (i % 30) * 11
    liquido = bruto + acresc - desc
    atualizado = liquido + liquido // 100
    prazo = 30 + i % 60
    emissao = BASE + datetime.timedelta(days=day)
    return dict(
        q1=account, d1=f"1.1.2.01.{account + 1:03d} - Clientes Nacionais", q2=day, q3=customer,
        cells=["1", str(1 + i % 3), emissao.strftime("%d/%m/%Y"),
               (emissao + datetime.timedelta(days=prazo)).strftime("%d/%m/%Y"), str(prazo), "R$",
               money(bruto), money(acresc), money(desc), money(liquido), money(atualizado),
               str(100000 + i), f"NF-{i:07d}", AGENTS[customer % 4], str(1000 + customer),
               CUSTOMERS[customer % 8],
               f"{10 + customer % 89}.{100 + customer % 900}.{100 + (customer * 7) % 900}/0001-"
               f"{10 + customer % 90}"],
        prazo=prazo, sums=[bruto, acresc, desc, liquido, atualizado],
        e1=atualizado // 5 if i % 7 == 0 else 0, e2=atualizado // 6 if i % 11 == 0 else 0)


class Totals:
    def __init__(self):
        self.n, self.prazo, self.sums, self.e1, self.e2 = 0, 0, [0] * 5, 0, 0

    def add(self, r):
        self.n += 1
        self.prazo += r["prazo"]
        self.sums = [a + b for a, b in zip(self.sums, r["sums"])]
        self.e1 += r["e1"]
        self.e2 += r["e2"]

    def rows(self, caption):
        avg = round(self.prazo / self.n) if self.n else 0
        out = [[caption, "", "", "", str(avg), "R$"] + [money(v) for v in self.sums] + [""] * 6]
        if self.e1 > 0 or self.e2 > 0:
            out.append([""] * 5 + ["US$", "", "", "", "", money(self.e1)] + [""] * 6)
        if self.e2 > 0:
            out.append([""] * 5 + ["€", "", "", "", "", money(self.e2)] + [""] * 6)
        return out


BASE_STYLE = [("FONT", (0, 0), (-1, -1), "Helvetica", 7), ("LEADING", (0, 0), (-1, -1), 8),
              ("TOPPADDING", (0, 0), (-1, -1), 0), ("BOTTOMPADDING", (0, 0), (-1, -1), 1),
              ("LEFTPADDING", (0, 0), (-1, -1), 1), ("RIGHTPADDING", (0, 0), (-1, -1), 1)] + \
             [("ALIGN", (c, 0), (c, -1), "RIGHT") for c, col in enumerate(COLS) if col[2]]


def total_table(rows, grey):
    style = list(BASE_STYLE) + [("FONT", (0, 0), (-1, -1), "Helvetica-Bold", 7)]
    if grey:
        style.append(("BACKGROUND", (4, 0), (10, 0), colors.Color(0.89, 0.89, 0.89)))
    else:
        style.append(("LINEABOVE", (4, 0), (10, 0), 0.5, colors.black))
    return Table(rows, colWidths=WIDTHS, style=TableStyle(style))


def page(canvas, doc):
    canvas.saveState()
    w, h = landscape(A4)
    canvas.setFont("Helvetica-Bold", 14)
    canvas.drawRightString(w - 10 * mm, h - 20 * mm, "Pendentes a Receber")
    canvas.setFont("Helvetica-Oblique", 8)
    for k, (cap, val) in enumerate([("Empresa Local:", "1 - Kovra Matriz"),
                                    ("Empresa:", "1 - Kovra Indústria e Comércio S/A"),
                                    ("Vencimento:", "01/01/2024 a 31/12/2024"),
                                    ("Data Base:", "31/12/2024"), ("Região:", "0 - < Todas >"),
                                    ("Agente:", "0 - < Todos >"), ("Grupo:", "0 - < Todos >")]):
        y = h - (26 + 4 * k) * mm
        canvas.drawRightString(29 * mm, y, cap)
        canvas.drawString(30 * mm, y, val)
    canvas.setFont("Helvetica-Bold", 7)
    for (left, width, right), text in zip(COLS, HEADINGS):
        x = (6.35 + left) * mm
        if right:
            canvas.drawRightString(x + width * mm, h - 54 * mm, text)
        else:
            canvas.drawString(x, h - 54 * mm, text)
    canvas.line(6.35 * mm, h - 51.3 * mm, w - 6.35 * mm, h - 51.3 * mm)
    canvas.line(6.35 * mm, h - 55.8 * mm, w - 6.35 * mm, h - 55.8 * mm)
    canvas.setFont("Helvetica", 8)
    canvas.drawString(7 * mm, 8 * mm, "Kovra ERP - Financeiro")
    canvas.drawRightString(w - 7 * mm, 8 * mm, f"Página {doc.page}")
    canvas.restoreState()


def main():
    n = int(sys.argv[1])
    out = sys.argv[2]
    start = time.time()
    story = []
    t1, t2, t3, tall = Totals(), Totals(), Totals(), Totals()
    block = []  # detail rows of the current customer
    prev = None

    def close3():
        nonlocal block
        if block:
            story.append(KeepTogether([Table(block, colWidths=WIDTHS,
                                             style=TableStyle(BASE_STYLE)),
                                       total_table(t3.rows(""), True)]))
            block = []

    for i in range(n):
        r = row(i)
        if prev is not None and (r["q1"], r["q2"], r["q3"]) != (prev["q1"], prev["q2"], prev["q3"]):
            close3()
            t3 = Totals()
            if (r["q1"], r["q2"]) != (prev["q1"], prev["q2"]):
                story.append(total_table(t2.rows("Total - " + prev["cells"][2]), False))
                t2 = Totals()
            if r["q1"] != prev["q1"]:
                story.append(total_table(t1.rows("Total Conta Contábil"), False))
                t1 = Totals()
        if prev is None or r["q1"] != prev["q1"]:
            story.append(Table([[r["d1"]]], colWidths=[152.5 * mm],
                               style=TableStyle([("FONT", (0, 0), (-1, -1), "Helvetica-Bold", 8)])))
        for t in (t1, t2, t3, tall):
            t.add(r)
        block.append(r["cells"])
        prev = r
    close3()
    if prev is not None:
        story.append(total_table(t2.rows("Total - " + prev["cells"][2]), False))
        story.append(total_table(t1.rows("Total Conta Contábil"), False))
    story.append(total_table(tall.rows(""), False))

    doc = SimpleDocTemplate(out, pagesize=landscape(A4), leftMargin=6.35 * mm,
                            rightMargin=6.35 * mm, topMargin=56.35 * mm, bottomMargin=11.35 * mm)
    doc.build(story, onFirstPage=page, onLaterPages=page)
    seconds = time.time() - start
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0
    print(f"rows={n} pages={doc.page} seconds={seconds:.3f} pages_per_s={doc.page / seconds:.0f} "
          f"peak_mb={peak:.1f}")


if __name__ == "__main__":
    main()
