"""Reading screenshots: pixels, luminance, and the regions that changed between two of them
(how the desktop tests find a tray icon, a panel or a menu without asking the program)."""

import subprocess
from dataclasses import dataclass

from harness import Failure


@dataclass(frozen=True)
class Rect:
    x: int
    y: int
    width: int
    height: int

    @property
    def right(self):
        return self.x + self.width

    @property
    def bottom(self):
        return self.y + self.height

    @property
    def centre(self):
        return self.x + self.width // 2, self.y + self.height // 2

    def contains(self, x, y):
        return self.x <= x < self.right and self.y <= y < self.bottom

    def intersects(self, other):
        return self.x < other.right and other.x < self.right and self.y < other.bottom and other.y < self.bottom

    def __str__(self):
        return f"{self.width}x{self.height} at {self.x},{self.y}"


class Image:
    """An RGB picture in memory, read from any file ImageMagick reads."""

    def __init__(self, path):
        self.path = path
        data = subprocess.run(["convert", str(path), "-depth", "8", "ppm:-"], capture_output=True, timeout=30,
                              check=True).stdout
        # P6 header: magic, width, height, maximum, each followed by one whitespace byte.
        fields, offset = [], 0
        while len(fields) < 4:
            while data[offset:offset + 1].isspace():
                offset += 1
            start = offset
            while not data[offset:offset + 1].isspace():
                offset += 1
            fields.append(data[start:offset])
        self.width, self.height = int(fields[1]), int(fields[2])
        self.rgb = data[offset + 1:]
        if len(self.rgb) != self.width * self.height * 3:
            raise Failure(f"cannot read {path}")

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.rgb[at:at + 3])

    def row(self, y, left=0, right=None):
        right = self.width if right is None else right
        return self.rgb[(y * self.width + left) * 3:(y * self.width + right) * 3]


def luminance(rgb):
    red, green, blue = (channel / 255 for channel in rgb)
    return 0.2126 * red + 0.7152 * green + 0.0722 * blue


def changed_regions(before, after, area=None, threshold=40, gap=4):
    """The bounding boxes of the connected groups of pixels that differ between two pictures of
    the same size (by more than `threshold` summed over the channels), largest first. Pixels up to
    `gap` apart count as connected, so that a panel's text on its plain background stays one group."""
    if (before.width, before.height) != (after.width, after.height):
        raise Failure(f"{before.path} and {after.path} differ in size")
    area = area or Rect(0, 0, before.width, before.height)
    parent = {}

    def find(label):
        while parent[label] != label:
            parent[label] = parent[parent[label]]
            label = parent[label]
        return label

    boxes = {}  # label: [left, top, right, bottom]
    previous_runs = []  # (left, right, label) of the last row that had changes
    previous_y = None
    for y in range(area.y, area.bottom):
        old, new = before.row(y, area.x, area.right), after.row(y, area.x, area.right)
        if old == new:
            continue
        runs = []
        for x in range(area.width):
            at = x * 3
            if abs(old[at] - new[at]) + abs(old[at + 1] - new[at + 1]) + abs(old[at + 2] - new[at + 2]) > threshold:
                if runs and x - runs[-1][1] <= gap:
                    runs[-1][1] = x
                else:
                    runs.append([x, x])
        labelled = []
        near = previous_y is not None and y - previous_y <= gap
        for left, right in runs:
            label = None
            for previous_left, previous_right, previous_label in (previous_runs if near else []):
                if previous_left - gap <= right and left <= previous_right + gap:
                    other = find(previous_label)
                    if label is None:
                        label = other
                    elif other != label:
                        parent[other] = label
                        a, b = boxes.pop(other), boxes[label]
                        boxes[label] = [min(a[0], b[0]), min(a[1], b[1]), max(a[2], b[2]), max(a[3], b[3])]
            if label is None:
                label = len(parent)
                parent[label] = label
                boxes[label] = [left, y, right, y]
            box = boxes[label]
            boxes[label] = [min(box[0], left), min(box[1], y), max(box[2], right), max(box[3], y)]
            labelled.append((left, right, label))
        if runs:
            previous_runs, previous_y = labelled, y
    rects = [Rect(area.x + left, top, right - left + 1, bottom - top + 1)
             for left, top, right, bottom in boxes.values()]
    return sorted(rects, key=lambda rect: rect.width * rect.height, reverse=True)


def contrast_against(image, rect, background):
    """How far the pixels inside `rect` stand out from the `background` colour, in parts of the
    grey range: the most any of them differs."""
    level = luminance(background)
    return max(abs(luminance(image.pixel(x, y)) - level) for y in range(rect.y, rect.bottom)
               for x in range(rect.x, rect.right))


def surrounding_colour(image, rect, within, margin=3):
    """The most common colour on a ring `margin` pixels outside `rect`, clipped to `within`:
    what the rect sits on."""
    counts = {}
    left, top = max(rect.x - margin, within.x), max(rect.y - margin, within.y)
    right, bottom = min(rect.right + margin, within.right) - 1, min(rect.bottom + margin, within.bottom) - 1
    ring = [(x, top) for x in range(left, right + 1)] + [(x, bottom) for x in range(left, right + 1)]
    ring += [(left, y) for y in range(top, bottom + 1)] + [(right, y) for y in range(top, bottom + 1)]
    for x, y in ring:
        colour = image.pixel(x, y)
        counts[colour] = counts.get(colour, 0) + 1
    return max(counts, key=counts.get)


def is_plain(image, rect, tolerance=0.06):
    """Whether `rect` holds one colour (within `tolerance` of the grey range): empty bar."""
    first = luminance(image.pixel(rect.x, rect.y))
    return all(abs(luminance(image.pixel(x, y)) - first) <= tolerance for y in range(rect.y, rect.bottom)
               for x in range(rect.x, rect.right))
