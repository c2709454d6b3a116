"""Cases of the site finder: python3 -m unittest discover tools/mutate"""

import unittest

import sites


def changes(text):
    return [(s.line, s.change()) for s in sites.find_sites(text)]


class SiteFinder(unittest.TestCase):
    def test_every_declarator_of_an_array_declaration_keeps_its_size(self):
        text = "void f() {\n  int32_t a[256], b[128], *c[64], d[2][3] = {{11, 12, 13}}, e[7];\n  g(a[5]);\n}\n"
        self.assertEqual(sorted(c for _, c in changes(text) if "drop" not in c),
                         sorted(["`11` -> `10`", "`11` -> `12`", "`12` -> `11`", "`12` -> `13`",
                                 "`13` -> `12`", "`13` -> `14`", "`5` -> `4`", "`5` -> `6`"]))

    def test_arguments_and_values_beside_an_array_stay_sites(self):
        text = "void f() {\n  int a[4], n = 9;\n  g(x[1], y[2]);\n}\n"
        found = [c for _, c in changes(text) if "drop" not in c]
        self.assertIn("`9` -> `10`", found)
        self.assertIn("`1` -> `2`", found)
        self.assertIn("`2` -> `3`", found)
        self.assertNotIn("`4` -> `5`", found)

    def test_a_constant_used_only_by_logging_calls_is_no_site(self):
        text = ("constexpr uint32_t kL5 = 0x80000005;\nconstexpr int32_t kStep = 5;\n"
                "void f() {\n  IMVA_LOG(kL5, kSrc, \"In\\n\");\n  x = kStep;\n  F_LOG(kL5, \"%d\", kStep);\n}\n")
        found = changes(text)
        self.assertFalse([c for line, c in found if line == 1])
        self.assertEqual([c for line, c in found if line == 2], ["`5` -> `4`", "`5` -> `6`"])

    def test_a_timing_log_line_is_no_site_but_a_time_out_is(self):
        text = ("void f() {\n  BP_TIME(kIn, s_.src, lines[1] + 4, start_);\n"
                "  WAIT_TIMEOUT(q, 500);\n  x = y + 4;\n}\n")
        found = changes(text)
        self.assertFalse([c for line, c in found if line == 2 and "drop" not in c])
        self.assertIn((3, "`500` -> `501`"), found)
        self.assertIn((4, "`4` -> `5`"), found)

    def test_an_unused_constant_stays_a_site(self):
        # A header's constant is used by other files.
        self.assertEqual([c for _, c in changes("constexpr int kLimit = 15;\n")], ["`15` -> `14`", "`15` -> `16`"])

    def test_resource_calls_are_not_dropped_whatever_their_case(self):
        text = ("void f() {\n  Join(&item->thread, &id);\n  join(t);\n  item->worker.join();\n"
                "  Release(p);\n  NotifyAll(q);\n  Detach(r);\n  JoinedRows(a, b);\n  Scale(a);\n}\n")
        dropped = [c for _, c in changes(text) if c.startswith("drop")]
        self.assertEqual(dropped, ["drop `JoinedRows(a, b);`", "drop `Scale(a);`"])


if __name__ == "__main__":
    unittest.main()
