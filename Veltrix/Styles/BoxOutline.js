.pragma library

// The outlines of a box whose corners have radii of their own and whose sides have border
// widths of their own, as SVG paths for a Shape.

function nonNegative(v) {
    return Number.isFinite(v) && v > 0 ? v : 0
}

// A corner radius as {topLeft, topRight, bottomRight, bottomLeft}: one number stands for all
// four; a missing corner is 0.
function corners(radius) {
    if (typeof radius === "number")
        return { topLeft: nonNegative(radius), topRight: nonNegative(radius),
                 bottomRight: nonNegative(radius), bottomLeft: nonNegative(radius) }
    const r = radius ?? {}
    return { topLeft: nonNegative(r.topLeft), topRight: nonNegative(r.topRight),
             bottomRight: nonNegative(r.bottomRight), bottomLeft: nonNegative(r.bottomLeft) }
}

// A thickness as {left, top, right, bottom}: one number stands for all four; a missing side is 0.
function sides(thickness) {
    if (typeof thickness === "number")
        return { left: nonNegative(thickness), top: nonNegative(thickness),
                 right: nonNegative(thickness), bottom: nonNegative(thickness) }
    const t = thickness ?? {}
    return { left: nonNegative(t.left), top: nonNegative(t.top),
             right: nonNegative(t.right), bottom: nonNegative(t.bottom) }
}

// A rectangle with an elliptic arc of radii [rx, ry] at each corner, clockwise from the top left;
// the radii of the two corners on each side are scaled down together where they would overlap.
function roundedRect(x, y, w, h, tl, tr, br, bl) {
    w = nonNegative(w)
    h = nonNegative(h)
    let scale = 1
    const fit = (a, b, room) => {
        if (a + b > room && a + b > 0)
            scale = Math.min(scale, room / (a + b))
    }
    fit(tl[0], tr[0], w)
    fit(bl[0], br[0], w)
    fit(tl[1], bl[1], h)
    fit(tr[1], br[1], h)
    const c = [tl, tr, br, bl].map(r => {
        const rx = r[0] * scale, ry = r[1] * scale
        return rx > 0 && ry > 0 ? [rx, ry] : [0, 0]
    })
    const arc = (r, ex, ey) => r[0] > 0 ? "A " + r[0] + " " + r[1] + " 0 0 1 " + ex + " " + ey + " " : ""
    return "M " + (x + c[0][0]) + " " + y + " "
         + "L " + (x + w - c[1][0]) + " " + y + " " + arc(c[1], x + w, y + c[1][1])
         + "L " + (x + w) + " " + (y + h - c[2][1]) + " " + arc(c[2], x + w - c[2][0], y + h)
         + "L " + (x + c[3][0]) + " " + (y + h) + " " + arc(c[3], x, y + h - c[3][1])
         + "L " + x + " " + (y + c[0][1]) + " " + arc(c[0], x + c[0][0], y)
         + "Z"
}

// {outer, inner}: the box's edge, and the edge of its fill inside the border, whose corners
// follow the outer ones less the two adjacent border widths.
function box(width, height, radius, thickness) {
    const r = corners(radius)
    const t = sides(thickness)
    const less = (a, b) => nonNegative(a - b)
    return {
        outer: roundedRect(0, 0, width, height, [r.topLeft, r.topLeft], [r.topRight, r.topRight],
                           [r.bottomRight, r.bottomRight], [r.bottomLeft, r.bottomLeft]),
        inner: roundedRect(t.left, t.top, width - t.left - t.right, height - t.top - t.bottom,
                           [less(r.topLeft, t.left), less(r.topLeft, t.top)],
                           [less(r.topRight, t.right), less(r.topRight, t.top)],
                           [less(r.bottomRight, t.right), less(r.bottomRight, t.bottom)],
                           [less(r.bottomLeft, t.left), less(r.bottomLeft, t.bottom)])
    }
}
