"""A home folder in which After Effects is installed and has caches, for the tray application
to find."""

MB = 1024 * 1024


def make_fixture_home(home):
    """After Effects installed, with two cache folders (one with a link out to the user's files)."""
    (home / "Applications/Adobe After Effects 2025").mkdir(parents=True)
    cache = home / "Library/Caches/Adobe/After Effects/25.0"
    files = {
        cache / "Cache/a.bin": 30 * MB,
        cache / "Cache/deep/er/b.bin": 12 * MB,
        home / "Library/Caches/com.adobe.AfterEffects.2025/c.bin": 5 * MB,
        home / "Documents/project.aep": 7 * MB,
    }
    for path, size in files.items():
        path.parent.mkdir(parents=True, exist_ok=True)
        with open(path, "wb") as file:
            file.truncate(size)
    (cache / "Cache/toDocuments").symlink_to(home / "Documents")
    # The two folders the scan lists for After Effects.
    return [home / "Library/Caches/Adobe/After Effects", home / "Library/Caches/com.adobe.AfterEffects.2025"]
