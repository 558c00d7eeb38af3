"""Lists sway's windows, one a line, for the end-to-end tests, the benchmark and the watch script:
reads `swaymsg -t get_tree` (JSON) on standard input and prints, tab-separated: pid, shell,
app_id (an X window's class), visible (0/1), the content's x, y, width and height in layout
pixels, and the title."""
import json
import sys


def views(node):
    if node.get("pid") is not None and node.get("type") in ("con", "floating_con"):
        yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from views(child)


def main():
    tree = json.load(sys.stdin)
    for view in views(tree):
        rect, inner = view["rect"], view.get("window_rect") or {"x": 0, "y": 0}
        app = view.get("app_id") or (view.get("window_properties") or {}).get("class") or ""
        fields = [view["pid"], view.get("shell", ""), app, int(bool(view.get("visible"))),
                  rect["x"] + inner["x"], rect["y"] + inner["y"],
                  inner.get("width", rect["width"]), inner.get("height", rect["height"]),
                  (view.get("name") or "").replace("\t", " ").replace("\n", " ")]
        print("\t".join(str(field) for field in fields))


if __name__ == "__main__":
    main()
