// Searched before Qt's own headers by the logic libraries only: every widget
// header of Qt includes this one first, so a widget reached from a logic
// file, even as <QtWidgets/...> through Qt's include root, stops here.
#error "A widget header in a logic library: the file belongs to its folder's ui/ (the <folder>_ui library)"
