#!/usr/bin/env python3
"""Decodes an animated GIF with PIL, as an independent reader sees it: every
frame as the whole picture shown then (frames.rgb, width x height x 3 bytes
each, one after the other) and a line of frames.txt per frame: its delay in
milliseconds. The first line of frames.txt is the picture's width, height
and frame count."""
import sys
from PIL import Image


def main():
    gif, out_dir = sys.argv[1], sys.argv[2]
    image = Image.open(gif)
    lines = [f"{image.width} {image.height} {image.n_frames}"]
    with open(f"{out_dir}/frames.rgb", "wb") as frames:
        for index in range(image.n_frames):
            image.seek(index)
            frames.write(image.convert("RGB").tobytes())
            lines.append(str(image.info.get("duration", 0)))
    with open(f"{out_dir}/frames.txt", "w") as text:
        text.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
