"""Cases of how scripts/mutate finds its earlier results again:
python3 -m unittest discover tools/mutate"""

import importlib.machinery
import importlib.util
import unittest
from pathlib import Path

import sites

_path = Path(__file__).resolve().parent.parent.parent / "scripts" / "mutate"
_loader = importlib.machinery.SourceFileLoader("mutate", str(_path))
_spec = importlib.util.spec_from_loader("mutate", _loader)
mutate = importlib.util.module_from_spec(_spec)
_loader.exec_module(mutate)

SOURCE = "void f() {\n  a = 1;\n  b = 1;\n  if (c < d) g();\n}\n"


def rows_of(text, rel="m/F.cpp", verdict="alive"):
    return [mutate.result_row(rel, s, verdict, None) for s in sites.find_sites(text)]


def found(text, rel="m/F.cpp"):
    return [(rel, s) for s in sites.find_sites(text)]


class Results(unittest.TestCase):
    def test_rows_find_their_sites_after_lines_were_added_above(self):
        rows = rows_of(SOURCE)
        moved = "// one\n// two\n" + SOURCE.replace("void f() {\n", "void f() {\n  int z;\n")
        matched = mutate.match_rows(rows, found(moved))
        self.assertEqual(len(matched), len(rows))
        for i, (_, s) in matched.items():
            old = rows[i].split("\t")
            self.assertEqual(s.change(), old[7])
            self.assertEqual(s.line, int(old[1]) + 3)

    def test_like_changes_on_two_lines_keep_their_own_line(self):
        rows = rows_of(SOURCE)
        matched = mutate.match_rows(rows, found("\n" + SOURCE))
        lines = [matched[i][1].line for i in sorted(matched)]
        self.assertEqual(lines, [int(r.split("\t")[1]) + 1 for r in rows])
        self.assertEqual(len({id(s) for _, s in matched.values()}), len(rows))

    def test_a_changed_or_removed_site_matches_nothing(self):
        rows = rows_of(SOURCE)
        matched = mutate.match_rows(rows, found(SOURCE.replace("c < d", "c == d")))
        kept = {rows[i].split("\t")[7] for i in matched}
        self.assertNotIn("`<` -> `<=`", kept)
        self.assertIn("`1` -> `2`", kept)
        self.assertEqual(mutate.match_rows(rows, found(SOURCE, "m/G.cpp")), {})


if __name__ == "__main__":
    unittest.main()
