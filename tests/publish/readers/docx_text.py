# Prints a Word file's body as python-docx reads it, block by block, each run with its marks:
# _{...} single underline, ={...} double underline, ^{...} raised, ~{...} smaller than the body.
# A last line names the fonts the runs ask for.
import sys

from docx import Document
from docx.enum.text import WD_UNDERLINE
from docx.table import Table
from docx.text.paragraph import Paragraph

doc = Document(sys.argv[1])
fonts = set()


def east_asia(element):
    rpr = element.rPr if element is not None else None
    if rpr is None or rpr.rFonts is None:
        return None
    return rpr.rFonts.get('{http://schemas.openxmlformats.org/wordprocessingml/2006/main}eastAsia')


def styled(run, attr):
    """A font property as the run sets it, else as its character style (and the styles that
    style is based on) sets it."""
    v = getattr(run.font, attr)
    s = run.style if run._element.rPr is not None and run._element.rPr.rStyle is not None else None
    while v is None and s is not None:
        v = getattr(s.font, attr)
        s = s.base_style
    return v


def run_text(run):
    t = run.text
    name = styled(run, 'name')
    if name:
        fonts.add(name)
    east = east_asia(run._element)
    if east is None and run._element.rPr is not None and run._element.rPr.rStyle is not None:
        east = east_asia(run.style.element)
    if east:
        fonts.add(east)
    size = styled(run, 'size')
    if size is not None and size.pt < 10:
        t = '~{' + t + '}'
    if styled(run, 'superscript'):
        t = '^{' + t + '}'
    underline = styled(run, 'underline')
    if underline == WD_UNDERLINE.DOUBLE:
        t = '={' + t + '}'
    elif underline is True or underline == WD_UNDERLINE.SINGLE:
        t = '_{' + t + '}'
    return t


def paragraph(p):
    return ''.join(run_text(r) for r in p.runs)


for child in doc.element.body.iterchildren():
    tag = child.tag.rsplit('}', 1)[-1]
    if tag == 'p':
        print(paragraph(Paragraph(child, doc)))
    elif tag == 'tbl':
        for row in Table(child, doc).rows:
            print('\t'.join(''.join(paragraph(p) for p in cell.paragraphs) for cell in row.cells))
print('FONTS:' + '|'.join(sorted(fonts)))
