# Prints an OpenDocument text as odfpy reads it, with the same run marks as docx_text.py
# (underline type, raised position and a font size below the body's resolved through the
# automatic and the named text styles, nested spans adding theirs), and a last line with the
# declared font faces.
import sys

from odf import style, table, teletype, text
from odf.opendocument import load

doc = load(sys.argv[1])
marks = {}
for s in doc.automaticstyles.getElementsByType(style.Style) + doc.styles.getElementsByType(
        style.Style):
    name = s.getAttribute('name')
    for p in s.getElementsByType(style.TextProperties):
        m = []
        if p.getAttribute('fontsize') and float(p.getAttribute('fontsize').rstrip('pt')) < 10:
            m.append('~')
        if (p.getAttribute('textposition') or '').startswith('super'):
            m.append('^')
        u = p.getAttribute('textunderlinetype')
        if p.getAttribute('textunderlinestyle') == 'solid':
            m.append('=' if u == 'double' else '_')
        marks[name] = m


def walk(node):
    out = ''
    for child in node.childNodes:
        if child.nodeType == child.TEXT_NODE:
            out += str(child.data)
        elif child.qname[1] == 's':
            out += ' '
        elif child.qname[1] == 'span':
            t = walk(child)
            for m in marks.get(child.getAttribute('stylename'), []):
                t = m + '{' + t + '}'
            out += t
        else:
            out += walk(child)
    return out


for el in doc.text.childNodes:
    if el.qname[1] in ('h', 'p'):
        print(walk(el))
    elif el.qname[1] == 'table':
        for row in el.getElementsByType(table.TableRow):
            print('\t'.join(walk(c) for c in row.getElementsByType(table.TableCell)))
faces = [f.getAttribute('name') for f in doc.fontfacedecls.getElementsByType(style.FontFace)]
print('FONTS:' + '|'.join(sorted(faces)))
