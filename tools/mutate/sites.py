"""Finds the mutation sites of a C or C++ source: its numeric literals, its
order comparisons, the operands of its binary minus and division, and its
expression statements, leaving out comments, strings, preprocessor lines,
logging calls and the constants only they use, template arguments and the
sizes of declared arrays."""

import re
from dataclasses import dataclass

PUNCTUATORS = sorted("""
>>= <<= ... -> ++ -- << >> <= >= == != && || += -= *= /= %= &= |= ^= ::
{ } [ ] ( ) ; : , . ? ~ ! + - * / % & | ^ = < > #
""".split(), key=len, reverse=True)

NUMBER = re.compile(r"""
    0[xX][0-9a-fA-F']+[uUlL]* |
    0[bB][01']+[uUlL]* |
    (?:[0-9][0-9']*\.?[0-9']*|\.[0-9][0-9']*)(?:[eE][+-]?[0-9]+)?[fFlLuU]*
""", re.X)
IDENT = re.compile(r"[A-Za-z_][A-Za-z_0-9]*")

# Calls whose arguments only reach a log, a trace or a message; a name ending
# in _TIME is a timing log line (BP_TIME), not a time-out.
LOG_CALL = re.compile(r"(LOG|Log|DBG|Dbg|printf|Print|Trace|TRACE|Dump|Debug|BANNER|_TIME$)")
# Calls whose dropping only leaks or races, and never changes a computed value.
# A helper named in capitals (Join, Release, NotifyAll) counts as the call it wraps.
RESOURCE_CALL = re.compile(r"^([Ff]ree|[Dd]elete|[Ff]close|[Cc]lose|[Mm]unmap|[Rr]eserve|shrink_to_fit|[Rr]elease)$|"
                           r"[Ll]ock|CriticalSection|join|detach|notify|(Join|Detach|Notify)(?![a-z])")
KEYWORDS = {"return", "case", "sizeof", "delete", "throw", "else", "do", "new", "goto", "co_return",
            "if", "for", "while", "switch", "const", "static", "constexpr", "auto", "unsigned", "signed",
            "int", "char", "short", "long", "float", "double", "bool", "void", "struct", "class", "enum",
            "union", "typedef", "using", "template", "typename", "namespace", "public", "private",
            "protected", "operator", "inline", "extern", "volatile", "mutable", "virtual", "explicit",
            "friend", "break", "continue", "default", "static_assert", "alignas", "decltype", "noexcept",
            "thread_local", "register", "true", "false", "nullptr", "this"}
# Parenthesised constructs whose numbers are not values of the code.
SKIP_PARENS = {"static_assert", "alignas", "alignof", "__attribute__", "_Pragma", "__declspec", "asm"}
ASSIGN = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="}
OPERAND_BEFORE = {"(", ",", "=", "return", ";", "{", "}", "?", ":", "<", "<=", ">", ">=", "==", "!=",
                  "&&", "||", "[", "+=", "-=", "*=", "/=", "+", "!"}
OPERAND_AFTER = {")", ",", ";", "]", "}", "<", "<=", ">", ">=", "==", "!=", "&&", "||", "?", ":", "+",
                 "-"}


@dataclass
class Token:
    kind: str   # 'id', 'num', 'op', 'str'
    text: str
    start: int
    line: int

    @property
    def end(self):
        return self.start + len(self.text)


@dataclass
class Site:
    line: int
    start: int
    end: int
    original: str
    replacement: str
    kind: str   # 'value', 'compare', 'swap', 'drop'

    def change(self):
        shown = lambda s: " ".join(s.split())
        if self.kind == "drop":
            text = shown(self.original)
            return "drop `" + (text if len(text) <= 60 else text[:57] + "...") + "`"
        return "`" + shown(self.original) + "` -> `" + shown(self.replacement) + "`"


def tokenize(text):
    """The tokens of the text outside comments, strings and preprocessor
    lines; a #define keeps its body, the other directives are skipped."""
    tokens, i, line, n = [], 0, 1, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
            line_start = True
            continue
        if c in " \t\r\f\v":
            i += 1
            continue
        if c == "\\" and i + 1 < n and text[i + 1] == "\n":
            i += 2
            line += 1
            continue
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            line += text.count("\n", i, j)
            i = j
            continue
        if c == "#" and line_start:
            m = re.compile(r"#\s*(\w*)").match(text, i)
            if m.group(1) != "define":
                # The directive with its continuation lines.
                j = i
                while True:
                    k = text.find("\n", j)
                    if k < 0:
                        k = n
                        break
                    if text[k - 1] != "\\":
                        break
                    j = k + 1
                line += text.count("\n", i, k)
                i = k
                continue
            # A #define: its name is not mutated, its body is.
            m2 = re.compile(r"#\s*define\s+\w+(\([^)]*\))?").match(text, i)
            i = m2.end()
            continue
        line_start = False
        m = re.compile(r'(?:u8|u|U|L)?R"([^(\s]*)\(').match(text, i)
        if m:
            close = ")" + m.group(1) + '"'
            j = text.find(close, m.end())
            j = n if j < 0 else j + len(close)
            tokens.append(Token("str", text[i:j], i, line))
            line += text.count("\n", i, j)
            i = j
            continue
        if c in "\"'" or (c in "uUL" and i + 1 < n and text[i + 1] in "\"'") or \
                (text.startswith("u8", i) and i + 2 < n and text[i + 2] in "\"'"):
            j = i
            while text[j] not in "\"'":
                j += 1
            quote = text[j]
            j += 1
            while j < n and text[j] != quote:
                j += 2 if text[j] == "\\" else 1
            j += 1
            tokens.append(Token("str", text[i:j], i, line))
            i = j
            continue
        if c.isdigit() or (c == "." and i + 1 < n and text[i + 1].isdigit()):
            m = NUMBER.match(text, i)
            tokens.append(Token("num", m.group(0), i, line))
            i = m.end()
            continue
        m = IDENT.match(text, i)
        if m:
            tokens.append(Token("id", m.group(0), i, line))
            i = m.end()
            continue
        for p in PUNCTUATORS:
            if text.startswith(p, i):
                tokens.append(Token("op", p, i, line))
                i += len(p)
                break
        else:
            i += 1
    return tokens


def matching(tokens, i, open_, close):
    """Index of the token that closes the bracket at i, or None."""
    depth = 0
    for j in range(i, len(tokens)):
        t = tokens[j].text
        if t == open_:
            depth += 1
        elif t == close:
            depth -= 1
            if depth == 0:
                return j
    return None


def template_close(tokens, i):
    """Index of the '>' that closes a template argument list opened by the
    '<' at i, or None when the '<' is a comparison."""
    depth = 0
    for j in range(i, min(len(tokens), i + 40)):
        t = tokens[j]
        if t.text == "<":
            depth += 1
        elif t.text == ">":
            depth -= 1
            if depth == 0:
                nxt = tokens[j + 1].text if j + 1 < len(tokens) else ";"
                return j if nxt not in {"=", "==", "<", ">"} or tokens[i - 1].text == "template" else None
        elif t.text == ">>":
            depth -= 2
            if depth <= 0:
                return j
        elif t.kind not in ("id", "num") and t.text not in {"::", ",", "*", "&", "(", ")", "const"}:
            return None
    return None


def is_template_name(tokens, i):
    prev = tokens[i - 1] if i > 0 else None
    if prev is None or prev.kind != "id":
        return False
    if prev.text == "template" or prev.text.endswith("_cast") or prev.text in {"vector", "array"}:
        return True
    return template_close(tokens, i) is not None


def number_value_sites(tok):
    """One step either way: an integer by one, a float by 2 per cent."""
    text = tok.text.replace("'", "")
    hexadecimal = text[:2].lower() == "0x"
    m = re.match(r"(.*?)([uUlL]*)$" if hexadecimal else r"(.*?)([uUlLfF]*)$", text)
    body, suffix = m.group(1), m.group(2)
    if body.lower().startswith("0x") or body.lower().startswith("0b"):
        base = 16 if body.lower().startswith("0x") else 2
        v = int(body[2:], base)
        out = []
        for w in (v + 1, v - 1):
            if w < 0:
                continue
            digits = format(w, "X" if base == 16 else "b")
            if base == 16 and body[2:].islower():
                digits = digits.lower()
            out.append(body[:2] + digits.rjust(len(body) - 2, "0") + suffix)
        return out
    is_float = any(ch in body for ch in ".eE") or "f" in suffix.lower() and "." in body
    if not is_float and re.fullmatch(r"0[0-7]+", body):
        return []   # octal: rare here and easy to misread
    if is_float:
        v = float(body)
        if v == 0.0:
            return []
        out = []
        for w in (v * 1.02, v * 0.98):
            s = "%.6g" % w
            if not any(ch in s for ch in ".e"):
                s += ".0"
            out.append(s + suffix)
        return out
    v = int(body)
    return [str(v + 1) + suffix] + ([str(v - 1) + suffix] if v > 0 else [])


def data_tables(tokens, least=65):
    """The tokens of brace groups without statements that hold more than
    64 numbers: tables of data (signatures, weights, codes), whose single
    entries are left to the tests of the tables as a whole."""
    out, stack = set(), []
    for i, t in enumerate(tokens):
        if t.text == "{":
            stack.append([i, 0, False])
        elif t.text == ";" and stack:
            for entry in stack:
                entry[2] = True
        elif t.kind == "num" and stack:
            for entry in stack:
                entry[1] += 1
        elif t.text == "}" and stack:
            start, numbers, statements = stack.pop()
            if numbers >= least and not statements:
                out.update(range(start, i + 1))
    return out


def array_sizes(tokens, i):
    """The tokens of the bracket groups [..][..] that start at i."""
    out, n = set(), len(tokens)
    while i < n and tokens[i].text == "[":
        j = matching(tokens, i, "[", "]")
        if j is None:
            break
        out.update(range(i, j + 1))
        i = j + 1
    return out


def declared_sizes(tokens, i):
    """The sizes of the array declared by the '[' at i and of the array
    declarators that follow it in its declaration (int a[4], b[8][2];),
    skipping their initialisers."""
    out, n = array_sizes(tokens, i), len(tokens)
    k, depth = i, 0
    while k < n:
        t = tokens[k].text
        if t in ("(", "[", "{"):
            depth += 1
        elif t in (")", "]", "}"):
            depth -= 1
            if depth < 0:
                break
        elif depth == 0 and t == ";":
            break
        elif depth == 0 and t == ",":
            m = k + 1
            while m < n and tokens[m].text in ("*", "&", "const"):
                m += 1
            if m + 1 < n and tokens[m].kind == "id" and tokens[m + 1].text == "[":
                out |= array_sizes(tokens, m + 1)
        k += 1
    return out


def log_only_constants(tokens, skip):
    """The initialisers of named constants (const or constexpr NAME = ...;)
    that the file uses only inside the skipped calls, such as a log level
    passed to every logging call: they reach no computed value."""
    out, n = set(), len(tokens)
    uses = {}
    for i, t in enumerate(tokens):
        if t.kind == "id":
            uses.setdefault(t.text, []).append(i)
    for i, t in enumerate(tokens):
        if t.text not in ("const", "constexpr") or i + 3 >= n:
            continue
        j = i + 1
        while j < n and tokens[j].text not in ("=", ";", "(", "{", "["):
            j += 1
        if j >= n or tokens[j].text != "=" or tokens[j - 1].kind != "id":
            continue
        name = tokens[j - 1].text
        end = j
        while end < n and tokens[end].text not in (";", ","):
            end += 1
        others = [u for u in uses.get(name, []) if u != j - 1]
        if others and all(u in skip for u in others):
            out.update(range(j + 1, end))
    return out


def find_sites(text):
    tokens = tokenize(text)
    skip = set()          # token indices whose numbers are not values
    sites = []
    n = len(tokens)
    # Logging calls, compile-time constructs and template argument lists.
    for i, t in enumerate(tokens):
        if t.kind == "id" and i + 1 < n and tokens[i + 1].text == "(" and \
                (LOG_CALL.search(t.text) or t.text in SKIP_PARENS or t.text == "snprintf"):
            j = matching(tokens, i + 1, "(", ")")
            if j is not None:
                skip.update(range(i, j + 1))
        if t.text == "<" and is_template_name(tokens, i):
            j = template_close(tokens, i)
            if j is not None:
                skip.update(range(i, j + 1))
        if t.text == "[" and i >= 2 and tokens[i - 1].kind == "id" and \
                tokens[i - 1].text not in KEYWORDS and \
                (tokens[i - 2].kind == "id" and tokens[i - 2].text not in
                 {"return", "case", "sizeof", "delete", "throw", "else", "do", "new"}
                 or tokens[i - 2].text in {"*", "&", ">"}) and \
                (i < 3 or tokens[i - 3].text not in {".", "->", "::"}):
            # A declared array's size bounds its storage, and so do the
            # sizes of the declarators after it in the same declaration.
            skip.update(declared_sizes(tokens, i))
    skip.update(data_tables(tokens))
    skip.update(log_only_constants(tokens, skip))
    for i, t in enumerate(tokens):
        if i in skip:
            continue
        if t.kind == "num":
            for r in number_value_sites(t):
                sites.append(Site(t.line, t.start, t.end, t.text, r, "value"))
        elif t.kind == "op" and t.text in ("<", "<=", ">", ">="):
            if t.text in ("<", ">") and i > 0 and tokens[i - 1].text in ("operator", "template"):
                continue
            other = {"<": "<=", "<=": "<", ">": ">=", ">=": ">"}[t.text]
            sites.append(Site(t.line, t.start, t.end, t.text, other, "compare"))
        elif t.kind == "op" and t.text in ("-", "/"):
            site = swap_site(text, tokens, i, skip)
            if site:
                sites.append(site)
    sites.extend(drop_sites(text, tokens, skip))
    sites.sort(key=lambda s: (s.start, s.kind, s.replacement))
    return sites


def operand_end(tokens, i, step):
    """The far end (inclusive) of a simple operand that starts at i and runs
    in direction step: a name with member access, a number, a call or a
    parenthesised group; None when it is not simple."""
    n = len(tokens)
    if step > 0:
        j = i
        if j >= n:
            return None
        if tokens[j].text == "(":
            j = matching(tokens, j, "(", ")")
            return j
        if tokens[j].kind not in ("id", "num"):
            return None
        while j + 1 < n:
            nxt = tokens[j + 1].text
            if nxt in (".", "->", "::") and j + 2 < n and tokens[j + 2].kind == "id":
                j += 2
            elif nxt in ("(", "["):
                close = matching(tokens, j + 1, nxt, ")" if nxt == "(" else "]")
                if close is None:
                    return None
                j = close
            else:
                break
        return j
    j = i
    if j < 0:
        return None
    while True:
        t = tokens[j]
        if t.text in (")", "]"):
            open_ = "(" if t.text == ")" else "["
            depth = 0
            k = j
            while k >= 0:
                if tokens[k].text == t.text:
                    depth += 1
                elif tokens[k].text == open_:
                    depth -= 1
                    if depth == 0:
                        break
                k -= 1
            if k < 0:
                return None
            j = k
            if j > 0 and (tokens[j - 1].kind == "id" or tokens[j - 1].text in (")", "]")):
                j -= 1
                continue
            break
        if t.kind in ("id", "num"):
            if j >= 2 and tokens[j - 1].text in (".", "->", "::"):
                j -= 2
                continue
            break
        return None
    return j


def swap_site(text, tokens, i, skip):
    n = len(tokens)
    if i == 0 or i + 1 >= n:
        return None
    prev = tokens[i - 1]
    if not (prev.kind in ("id", "num") or prev.text in (")", "]")) or prev.text in KEYWORDS:
        return None
    left = operand_end(tokens, i - 1, -1)
    right = operand_end(tokens, i + 1, 1)
    if left is None or right is None or any(k in skip for k in range(left, right + 1)):
        return None
    before = tokens[left - 1].text if left > 0 else ";"
    after = tokens[right + 1].text if right + 1 < n else ";"
    if before not in OPERAND_BEFORE or after not in OPERAND_AFTER:
        return None
    if tokens[i].text == "/" and (after in ("*",) or before in ("*", "/")):
        return None
    if tokens[i].text == "-" and before == "(" and after == ")" and left >= 2 and \
            tokens[left - 2].text in ("abs", "llabs", "labs", "fabs", "fabsf"):
        return None   # |a - b| is |b - a|
    a = text[tokens[left].start:tokens[i - 1].end]
    b = text[tokens[i + 1].start:tokens[right].end]
    if a == b:
        return None
    start, end = tokens[left].start, tokens[right].end
    op = tokens[i].text
    return Site(tokens[i].line, start, end, text[start:end], b + " " + op + " " + a, "swap")


def is_declaration(tokens, i, j):
    """Whether tokens i..j start with a type and then a declared name."""
    k = i
    while k + 2 < j and tokens[k].kind == "id" and tokens[k + 1].text == "::":
        k += 2
    if tokens[k].kind != "id":
        return False
    k += 1
    if k < j and tokens[k].text == "<":
        close = template_close(tokens, k)
        if close is None:
            return False
        k = close + 1
    while k < j and tokens[k].text in ("*", "&", "&&", "const"):
        k += 1
    return k < j and tokens[k].kind == "id"


def drop_sites(text, tokens, skip):
    """Expression statements (an assignment, an increment or a call) that
    start a line inside a function body."""
    out = []
    n = len(tokens)
    paren = 0
    i = 0
    while i < n:
        t = tokens[i]
        if t.text in ("(", "["):
            paren += 1
        elif t.text in (")", "]"):
            paren -= 1
        starts_line = i == 0 or tokens[i - 1].line != t.line
        boundary = i > 0 and tokens[i - 1].text in (";", "{", "}", ")", "else", ":")
        if paren == 0 and starts_line and boundary and (t.kind == "id" or t.text in ("++", "--", "*")) \
                and t.text not in KEYWORDS and i not in skip:
            j = i
            depth = 0
            kind = None
            while j < n:
                x = tokens[j].text
                if x in ("(", "[", "{"):
                    depth += 1
                elif x in (")", "]", "}"):
                    depth -= 1
                    if depth < 0:
                        break
                elif depth == 0 and x == ";":
                    break
                elif depth == 0 and kind is None and x in ASSIGN | {"++", "--"}:
                    kind = "assign"
                j += 1
            if j < n and tokens[j].text == ";" and depth == 0:
                body = tokens[i:j]
                if kind is None and len(body) >= 3 and body[-1].text == ")" and \
                        body[1].text in ("(", ".", "->", "::"):
                    kind = "call"
                name = [b.text for b in body if b.kind == "id"]
                declaration = is_declaration(tokens, i, j)
                if kind and not declaration and not any(k in skip for k in range(i, j)) and \
                        not (kind == "call" and any(RESOURCE_CALL.search(x) for x in name)) and \
                        not any(b.text == "return" for b in body):
                    start, end = t.start, tokens[j].end
                    out.append(Site(t.line, start, end, text[start:end], ";", "drop"))
        i += 1
    return out
