#!/usr/bin/python3
"""Converts the PP-OCR text detector, angle classifier and line recogniser
(ONNX, as exported from Paddle) into ONNX files that OpenCV 4.6's dnn module
loads and runs, with the blob names and input conventions the application's
recognition engine uses:

  detector   "input0" 1x3xHxW RGB, (p - ImageNet mean) * norm  -> "out1" 1x1xHxW text probability
  classifier "input"  1x3x48x192 RGB, (p - 127.5) / 127.5      -> "out"  1x2 raw scores
                                                                   (class 0 upside down, 1 upright)
  recogniser "input"  1x3x48xW RGB, (p - 127.5) / 127.5        -> "out"  1xTx6625 raw scores

OpenCV 4.6's ONNX importer needs static shapes, Clip bounds as attributes,
weights as initialisers, and has no working broadcast Mul or ReduceMean over
the last axis of 3-D tensors; the rewrites below remove each of these. Every
rewrite keeps the network's arithmetic; only the detector's input
normalisation and the models' channel order (trained on BGR) are folded in.

Usage: convert_models.py det|cls|rec IN.onnx OUT.onnx
       convert_models.py --help   (prints this text)
Needs Debian's python3-onnx (run with /usr/bin/python3).
"""
import sys

import numpy as np
import onnx
from onnx import helper, numpy_helper, shape_inference
from onnx.mapping import TENSOR_TYPE_TO_NP_TYPE

IMAGENET_MEAN = np.array([123.675, 116.28, 103.53], np.float32)
IMAGENET_NORM = np.array([0.017124753, 0.017507004, 0.017429193], np.float32)


# ---------------------------------------------------------------- graph access

class Graph:
    def __init__(self, model):
        self.model = model
        self.g = model.graph

    def consts(self):
        return {t.name: numpy_helper.to_array(t) for t in self.g.initializer}

    def set_const(self, name, value):
        for i, t in enumerate(self.g.initializer):
            if t.name == name:
                self.g.initializer.remove(t)
                break
        self.g.initializer.append(numpy_helper.from_array(np.asarray(value), name))

    def consumers(self, name):
        return [n for n in self.g.node if name in n.input]

    def producer(self, name):
        for n in self.g.node:
            if name in n.output:
                return n
        return None

    def fresh(self, base):
        taken = {t.name for t in self.g.initializer} | {o for n in self.g.node for o in n.output}
        i = 0
        while f"{base}_{i}" in taken:
            i += 1
        return f"{base}_{i}"

    def shapes(self):
        """Static shapes of every tensor that shape inference can give."""
        inferred = shape_inference.infer_shapes(self.model)
        out = {}
        for vi in list(inferred.graph.value_info) + list(inferred.graph.input) + list(inferred.graph.output):
            dims = vi.type.tensor_type.shape.dim
            if vi.type.tensor_type.HasField("shape") and all(d.HasField("dim_value") for d in dims):
                out[vi.name] = [d.dim_value for d in dims]
        for t in self.g.initializer:
            out[t.name] = list(t.dims)
        return out

    def prune(self):
        """Drops nodes whose outputs nobody uses and unused initialisers."""
        while True:
            used = {o.name for o in self.g.output} | {i for n in self.g.node for i in n.input}
            dead = [n for n in self.g.node if not any(o in used for o in n.output)]
            if not dead:
                break
            for n in dead:
                self.g.node.remove(n)
        used = {i for n in self.g.node for i in n.input}
        for t in [t for t in self.g.initializer if t.name not in used]:
            self.g.initializer.remove(t)
        for vi in list(self.g.value_info):
            self.g.value_info.remove(vi)


def attrs(node):
    return {a.name: helper.get_attribute_value(a) for a in node.attribute}


def inline_constants(gr):
    """Constant nodes become initialisers (OpenCV mishandles them as inputs)."""
    for n in [n for n in gr.g.node if n.op_type == "Constant"]:
        gr.set_const(n.output[0], numpy_helper.to_array(attrs(n)["value"]))
        gr.g.node.remove(n)


def fix_input(gr, dims):
    inp = gr.g.input[0]
    for d, v in zip(inp.type.tensor_type.shape.dim, dims):
        d.Clear()
        d.dim_value = v
    for out in gr.g.output:
        out.type.tensor_type.ClearField("shape")


# ------------------------------------------------------------ constant folding

def eval_node(n, ins, shapes):
    a = attrs(n)
    op = n.op_type
    if op == "Shape":
        return np.array(shapes[n.input[0]], np.int64)
    if op == "Cast":
        return ins[0].astype(TENSOR_TYPE_TO_NP_TYPE[a["to"]])
    if op == "Identity":
        return ins[0]
    if op == "Slice":
        if "starts" in a:
            starts, ends, axes, steps = a["starts"], a["ends"], a.get("axes"), None
        else:
            starts, ends = ins[1], ins[2]
            axes = ins[3] if len(ins) > 3 else None
            steps = ins[4] if len(ins) > 4 else None
        x = ins[0]
        axes = list(range(len(starts))) if axes is None else list(axes)
        steps = [1] * len(starts) if steps is None else list(steps)
        sl = [slice(None)] * x.ndim
        for s, e, ax, st in zip(starts, ends, axes, steps):
            sl[int(ax)] = slice(int(s), int(min(e, 2**62)), int(st))
        return x[tuple(sl)]
    if op == "Concat":
        return np.concatenate([np.atleast_1d(i) for i in ins], axis=a["axis"])
    if op == "Gather":
        return np.take(ins[0], ins[1], axis=a.get("axis", 0))
    if op == "Unsqueeze":
        axes = a["axes"] if "axes" in a else list(ins[1])
        x = ins[0]
        for ax in sorted(int(v) for v in axes):
            x = np.expand_dims(x, ax)
        return x
    if op == "Squeeze":
        axes = a.get("axes", list(ins[1]) if len(ins) > 1 else None)
        return np.squeeze(ins[0], axis=tuple(axes) if axes is not None else None)
    if op in ("Add", "Sub", "Mul", "Div", "Pow", "Equal"):
        f = {"Add": np.add, "Sub": np.subtract, "Mul": np.multiply, "Div": np.divide,
             "Pow": np.power, "Equal": np.equal}[op]
        r = f(ins[0], ins[1])
        if op == "Div" and ins[0].dtype.kind == "i":
            r = (ins[0] // ins[1])
        return r.astype(ins[0].dtype) if op != "Equal" else r
    if op in ("Floor", "Ceil", "Sqrt", "Neg"):
        return {"Floor": np.floor, "Ceil": np.ceil, "Sqrt": np.sqrt, "Neg": np.negative}[op](ins[0])
    if op == "Reshape":
        shape = [d if d != 0 else ins[0].shape[i] for i, d in enumerate(ins[1])]
        return ins[0].reshape(shape)
    if op == "Transpose":
        return np.transpose(ins[0], a.get("perm"))
    if op == "ConstantOfShape":
        v = numpy_helper.to_array(a["value"]) if "value" in a else np.zeros(1, np.float32)
        return np.full(tuple(int(d) for d in ins[0]), v.flatten()[0], v.dtype)
    if op == "Range":
        return np.arange(ins[0], ins[1], ins[2]).astype(ins[0].dtype)
    if op == "Where":
        return np.where(ins[0], ins[1], ins[2])
    if op == "Expand":
        return ins[0] * np.ones(tuple(int(d) for d in ins[1]), ins[0].dtype)
    if op == "ReduceProd":
        return np.prod(ins[0], axis=tuple(a["axes"]) if "axes" in a else None, keepdims=bool(a.get("keepdims", 1)))
    return None


FOLDABLE = {"Shape", "Cast", "Identity", "Slice", "Concat", "Gather", "Unsqueeze", "Squeeze", "Add", "Sub",
            "Mul", "Div", "Pow", "Equal", "Floor", "Ceil", "Sqrt", "Neg", "Reshape", "Transpose",
            "ConstantOfShape", "Range", "Where", "Expand", "ReduceProd"}


def fold(gr):
    """Evaluates, until nothing changes, every node whose inputs are known
    (a Shape node is known once its input's shape is static)."""
    while True:
        shapes = gr.shapes()
        consts = gr.consts()
        changed = False
        for n in list(gr.g.node):
            if n.op_type not in FOLDABLE:
                continue
            if n.op_type == "Shape":
                if n.input[0] not in shapes:
                    continue
                ins = []
            else:
                if not all(i in consts for i in n.input if i):
                    continue
                ins = [consts[i] for i in n.input if i]
            value = eval_node(n, ins, shapes)
            if value is None:
                continue
            gr.set_const(n.output[0], value)
            consts[n.output[0]] = np.asarray(value)
            gr.g.node.remove(n)
            changed = True
        gr.prune()
        if not changed:
            return


# -------------------------------------------------------- rewrites for OpenCV

def clip_bounds_as_attributes(gr):
    consts = gr.consts()
    for n in gr.g.node:
        if n.op_type == "Clip" and len(n.input) > 1:
            lo = consts[n.input[1]] if len(n.input) > 1 and n.input[1] else None
            hi = consts[n.input[2]] if len(n.input) > 2 and n.input[2] else None
            del n.input[1:]
            if lo is not None:
                n.attribute.append(helper.make_attribute("min", float(lo)))
            if hi is not None:
                n.attribute.append(helper.make_attribute("max", float(hi)))


def squeeze_as_reshape(gr, shapes):
    for n in gr.g.node:
        if n.op_type == "Squeeze":
            name = gr.fresh(n.output[0] + "_shape")
            gr.set_const(name, np.array(shapes[n.output[0]], np.int64))
            n.op_type = "Reshape"
            del n.attribute[:]
            del n.input[1:]
            n.input.append(name)


def last_axis_ops_as_matmul(gr, shapes):
    """On 3-D tensors, Mul by a last-axis vector becomes MatMul by diag(w) and
    ReduceMean over the last axis becomes MatMul by a 1/C column."""
    consts = gr.consts()
    for n in gr.g.node:
        if n.op_type == "Mul":
            vec = [i for i in n.input if i in consts and consts[i].ndim == 1 and consts[i].size > 1]
            data = [i for i in n.input if i not in consts]
            if len(vec) == 1 and len(data) == 1 and len(shapes.get(data[0], [])) == 3:
                w = consts[vec[0]].astype(np.float32)
                name = gr.fresh(vec[0] + "_diag")
                gr.set_const(name, np.diag(w))
                n.op_type = "MatMul"
                del n.input[:]
                n.input.extend([data[0], name])
        elif n.op_type == "ReduceMean":
            a = attrs(n)
            shape = shapes.get(n.input[0], [])
            if len(shape) == 3 and list(a.get("axes", [])) in ([-1], [2]) and a.get("keepdims", 1):
                c = shape[2]
                name = gr.fresh(n.input[0] + "_mean")
                gr.set_const(name, np.full((c, 1), 1.0 / c, np.float32))
                n.op_type = "MatMul"
                del n.attribute[:]
                n.input.append(name)


def square_as_mul(gr):
    """Pow(x, 2) becomes Mul(x, x): OpenCV's power layer calls pow() per value."""
    consts = gr.consts()
    for n in gr.g.node:
        if n.op_type == "Pow" and n.input[1] in consts and float(consts[n.input[1]].flatten()[0]) == 2.0:
            n.op_type = "Mul"
            n.input[1] = n.input[0]
    gr.prune()


def fold_scalar_affine_into_conv(gr):
    """Conv -> Mul(scalar) / Add(scalar) becomes one Conv with scaled weights."""
    changed = True
    while changed:
        changed = False
        consts = gr.consts()
        for conv in gr.g.node:
            if conv.op_type != "Conv" or conv.input[1] not in consts:
                continue
            users = gr.consumers(conv.output[0])
            if len(users) != 1 or users[0].op_type not in ("Mul", "Add"):
                continue
            user = users[0]
            other = [i for i in user.input if i != conv.output[0]]
            if len(other) != 1 or other[0] not in consts or consts[other[0]].size != 1:
                continue
            s = float(consts[other[0]].flatten()[0])
            w = consts[conv.input[1]].astype(np.float32)
            b = consts[conv.input[2]].astype(np.float32) if len(conv.input) > 2 else np.zeros(w.shape[0], np.float32)
            if user.op_type == "Mul":
                w, b = w * s, b * s
            else:
                b = b + s
            wn, bn = gr.fresh(conv.input[1] + "_f"), gr.fresh(conv.name + "_b")
            gr.set_const(wn, w)
            gr.set_const(bn, b)
            del conv.input[1:]
            conv.input.extend([wn, bn])
            conv.output[0] = user.output[0]
            gr.g.node.remove(user)
            changed = True
            break
    gr.prune()


def hardswish_as_hardsigmoid(gr):
    """x * Clip(x + 3, 0, 6) / 6 becomes x * HardSigmoid(x) (alpha 1/6, beta 0.5)."""
    consts = gr.consts()

    def scalar(name, value):
        return name in consts and consts[name].size == 1 and abs(float(consts[name].flatten()[0]) - value) < 1e-6

    for add in list(gr.g.node):
        if add.op_type != "Add" or not any(scalar(i, 3.0) for i in add.input):
            continue
        x = [i for i in add.input if not scalar(i, 3.0)][0]
        clips = gr.consumers(add.output[0])
        if len(clips) != 1 or clips[0].op_type != "Clip":
            continue
        clip = clips[0]
        ca = attrs(clip)
        if abs(ca.get("min", -1) - 0.0) > 1e-6 or abs(ca.get("max", -1) - 6.0) > 1e-6:
            continue
        muls = gr.consumers(clip.output[0])
        if len(muls) != 1 or muls[0].op_type != "Mul" or x not in muls[0].input:
            continue
        mul = muls[0]
        divs = gr.consumers(mul.output[0])
        if len(divs) != 1 or divs[0].op_type != "Div" or not scalar(divs[0].input[1], 6.0):
            continue
        div = divs[0]
        hs = gr.fresh(x + "_hsig")
        gr.g.node.remove(add)
        idx = list(gr.g.node).index(clip)
        gr.g.node.remove(clip)
        gr.g.node.insert(idx, helper.make_node("HardSigmoid", [x], [hs], alpha=1.0 / 6.0, beta=0.5))
        del mul.input[:]
        mul.input.extend([x, hs])
        mul.output[0] = div.output[0]
        gr.g.node.remove(div)
    gr.prune()


def drop_final_softmax(gr):
    out = gr.g.output[0]
    sm = gr.producer(out.name)
    if sm is not None and sm.op_type == "Softmax":
        src = sm.input[0]
        gr.g.node.remove(sm)
        prod = gr.producer(src)
        prod.output[list(prod.output).index(src)] = out.name


def first_conv(gr):
    convs = gr.consumers(gr.g.input[0].name)
    assert len(convs) == 1 and convs[0].op_type == "Conv", "the input must feed one convolution"
    return convs[0]


def rgb_input(gr):
    """The models were trained on BGR: swap the first convolution's input channels."""
    conv = first_conv(gr)
    w = gr.consts()[conv.input[1]]
    name = gr.fresh(conv.input[1] + "_rgb")
    gr.set_const(name, np.ascontiguousarray(w[:, ::-1]))
    conv.input[1] = name


def detector_input(gr):
    """The detector takes RGB normalised with the ImageNet mean and norm in RGB
    order; the model wants BGR normalised with the same constants in BGR order.
    A 1x1 convolution in front maps one onto the other exactly."""
    inp = gr.g.input[0].name
    a = np.zeros((3, 3, 1, 1), np.float32)
    b = np.zeros(3, np.float32)
    for c in range(3):          # model channel c (B, G, R) reads RGB channel 2 - c
        s = 2 - c
        a[c, s, 0, 0] = IMAGENET_NORM[c] / IMAGENET_NORM[s]
        b[c] = (IMAGENET_MEAN[s] - IMAGENET_MEAN[c]) * IMAGENET_NORM[c]
    wn, bn, mid = gr.fresh("rgb_to_bgr_w"), gr.fresh("rgb_to_bgr_b"), gr.fresh("bgr_input")
    gr.set_const(wn, a)
    gr.set_const(bn, b)
    for n in gr.consumers(inp):
        n.input[list(n.input).index(inp)] = mid
    gr.g.node.insert(0, helper.make_node("Conv", [inp, wn, bn], [mid], kernel_shape=[1, 1]))


def upright_class_last(gr):
    """The classifier names upright lines class 0 and turned ones class 1; the
    engine reads class 0 as upside down: swap the last layer's two outputs."""
    add = gr.producer(gr.g.output[0].name)
    matmul = gr.producer(add.input[0])
    assert add.op_type == "Add" and matmul.op_type == "MatMul", "the classifier must end in a linear layer"
    consts = gr.consts()
    for node, name in ((matmul, matmul.input[1]), (add, add.input[1])):
        swapped = gr.fresh(name + "_swapped")
        gr.set_const(swapped, np.ascontiguousarray(consts[name][..., ::-1]))
        node.input[1] = swapped


def rename_io(gr, inp, out):
    old_in, old_out = gr.g.input[0].name, gr.g.output[0].name
    for n in gr.g.node:
        for i, v in enumerate(n.input):
            if v == old_in:
                n.input[i] = inp
        for i, v in enumerate(n.output):
            if v == old_out:
                n.output[i] = out
    gr.g.input[0].name = inp
    gr.g.output[0].name = out


# ------------------------------------------------------------------- per model

def prepare(path, dims):
    gr = Graph(onnx.load(path))
    inline_constants(gr)
    fix_input(gr, dims)
    fold(gr)
    shapes = gr.shapes()
    out = gr.g.output[0].type.tensor_type
    for v in shapes[gr.g.output[0].name]:
        out.shape.dim.add().dim_value = v
    squeeze_as_reshape(gr, shapes)
    last_axis_ops_as_matmul(gr, shapes)
    clip_bounds_as_attributes(gr)
    fold_scalar_affine_into_conv(gr)
    hardswish_as_hardsigmoid(gr)
    square_as_mul(gr)
    drop_final_softmax(gr)
    return gr


def merge_widths(a, b):
    """The recogniser folded at two widths: shape entries that differ become -1."""
    cb = b.consts()
    for t in list(a.g.initializer):
        va = numpy_helper.to_array(t)
        vb = cb.get(t.name)
        if vb is not None and va.shape == vb.shape and np.array_equal(va, vb):
            continue
        users = a.consumers(t.name)
        if not users or any(u.op_type != "Reshape" or u.input[1] != t.name for u in users) or vb is None:
            raise SystemExit(f"width-dependent value {t.name} outside a reshape target")
        merged = np.where(va == vb, va, -1)
        if np.count_nonzero(merged == -1) != 1:
            raise SystemExit(f"reshape target {t.name} varies in more than one entry")
        a.set_const(t.name, merged.astype(np.int64))


def convert(kind, src, dst):
    if kind == "det":
        gr = prepare(src, [1, 3, 960, 960])
        detector_input(gr)
        rename_io(gr, "input0", "out1")
    elif kind == "cls":
        gr = prepare(src, [1, 3, 48, 192])
        rgb_input(gr)
        upright_class_last(gr)
        rename_io(gr, "input", "out")
    elif kind == "rec":
        gr = prepare(src, [1, 3, 48, 320])
        merge_widths(gr, prepare(src, [1, 3, 48, 640]))
        rgb_input(gr)
        rename_io(gr, "input", "out")
    else:
        raise SystemExit(__doc__)
    onnx.save(gr.model, dst)


if __name__ == "__main__":
    if len(sys.argv) == 2 and sys.argv[1] in ("--help", "-h"):
        print(__doc__)
        sys.exit(0)
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    convert(*sys.argv[1:])
