// A logic library's own file.
