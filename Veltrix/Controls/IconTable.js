.pragma library

// Icon key -> the icon, drawn for this program on a 24 x 24 grid as SVG path data: each part is
// filled, or stroked with the given width, in the icon's colour. One entry per key the views name.
const icons = {
    "fa-solid fa-play": [{ d: "M7 4.5v15l12.5-7.5z", filled: true, width: 0 }],
    "fa-solid fa-stop": [{ d: "M5.5 5.5h13v13h-13Z", filled: true, width: 0 }],
    "fa-solid fa-circle": [{ d: "M4 12a8 8 0 1 0 16 0a8 8 0 1 0-16 0Z", filled: true, width: 0 }],
    "fa-thin fa-redo": [{ d: "M19 12a7 7 0 1 1-2.05-4.95", filled: false, width: 1.4 }, { d: "M19.5 3.5v5h-5", filled: false, width: 1.4 }],
    "fa-thin fa-repeat": [{ d: "M4 11V9.5A3.5 3.5 0 0 1 7.5 6H19M16 3l3 3-3 3", filled: false, width: 1.2 }, { d: "M20 13v1.5a3.5 3.5 0 0 1-3.5 3.5H5M8 21l-3-3 3-3", filled: false, width: 1.2 }],
    "fa-light fa-eye": [{ d: "M2 12C4.5 7.5 8 5.5 12 5.5S19.5 7.5 22 12C19.5 16.5 16 18.5 12 18.5S4.5 16.5 2 12Z", filled: false, width: 1.6 }, { d: "M8.5 12a3.5 3.5 0 1 0 7 0a3.5 3.5 0 1 0-7 0Z", filled: false, width: 1.6 }],
    "fa-light fa-folder-open": [{ d: "M3 19.5V5.5h6l2 2.5h8.5v3", filled: false, width: 1.6 }, { d: "M3 19.5l3.2-8.5h15.3l-3.2 8.5Z", filled: false, width: 1.6 }],
    "fa-regular fa-file": [{ d: "M6 2.8h7.5L18.5 7.8V21.2H6Z", filled: false, width: 1.8 }, { d: "M13.5 2.8v5h5", filled: false, width: 1.8 }],
    "fa-thin fa-plus": [{ d: "M12 4v16M4 12h16", filled: false, width: 1.4 }],
    "fa-thin fa-minus": [{ d: "M4 12h16", filled: false, width: 1.4 }],
    "fa-light fa-user-plus": [{ d: "M6 8A4 4 0 1 0 14 8A4 4 0 1 0 6 8Z", filled: false, width: 1.6 }, { d: "M2.5 20.5c0-4 3.3-6.5 7.5-6.5 1.6 0 3 .35 4.2 1", filled: false, width: 1.6 }, { d: "M18.5 13v7M15 16.5h7", filled: false, width: 1.6 }],
    "fa-light fa-user-minus": [{ d: "M6 8A4 4 0 1 0 14 8A4 4 0 1 0 6 8Z", filled: false, width: 1.6 }, { d: "M2.5 20.5c0-4 3.3-6.5 7.5-6.5 1.6 0 3 .35 4.2 1", filled: false, width: 1.6 }, { d: "M15 16.5h7", filled: false, width: 1.6 }],
    "fa-light fa-pen": [{ d: "M4 20l1-4.5L16 4.5l3.5 3.5L8.5 19Z", filled: false, width: 1.6 }, { d: "M14 7l3.5 3.5", filled: false, width: 1.6 }],
    "fa-light fa-gears": [{ d: "M6 10A3 3 0 1 0 12 10A3 3 0 1 0 6 10Z", filled: false, width: 1.6 }, { d: "M9 3.5v2.2M9 14.3v2.2M2.5 10h2.2M13.3 10h2.2M4.4 5.4l1.6 1.6M12 13l1.6 1.6M4.4 14.6l1.6-1.6M12 7l1.6-1.6", filled: false, width: 1.6 }, { d: "M15 17A2 2 0 1 0 19 17A2 2 0 1 0 15 17Z", filled: false, width: 1.5 }, { d: "M17 12.8v1.4M17 19.8v1.4M12.8 17h1.4M19.8 17h1.4", filled: false, width: 1.5 }],
    "fa-light fa-sliders": [{ d: "M3 6h18M3 12h18M3 18h18", filled: false, width: 1.5 }, { d: "M6 6A2 2 0 1 0 10 6A2 2 0 1 0 6 6Z", filled: true, width: 0 }, { d: "M13 12A2 2 0 1 0 17 12A2 2 0 1 0 13 12Z", filled: true, width: 0 }, { d: "M8 18A2 2 0 1 0 12 18A2 2 0 1 0 8 18Z", filled: true, width: 0 }],
    "fa-light fa-network-wired": [{ d: "M9 3h6v5h-6Z", filled: false, width: 1.6 }, { d: "M3 16h6v5h-6Z", filled: false, width: 1.6 }, { d: "M15 16h6v5h-6Z", filled: false, width: 1.6 }, { d: "M12 8v4M6 16v-4h12v4", filled: false, width: 1.6 }],
    "fa-light fa-display": [{ d: "M3 4h18v12h-18Z", filled: false, width: 1.6 }, { d: "M9 20h6M12 16v4", filled: false, width: 1.6 }],
    "fa-light fa-sliders": [{ d: "M3 6h18M3 12h18M3 18h18", filled: false, width: 1.4 }, { d: "M8 4v4M15 10v4M10 16v4", filled: false, width: 2.4 }],
    "fa-light fa-filter": [{ d: "M3 4.5h18l-7 8v6l-4 2v-8Z", filled: false, width: 1.6 }],
    "fa-light fa-arrows-left-right-to-line": [{ d: "M3 4v16M21 4v16", filled: false, width: 1.6 }, { d: "M6 12h12M9 9l-3 3 3 3M15 9l3 3-3 3", filled: false, width: 1.6 }],
    "fa-light fa-autoprefixer": [{ d: "M12 3l-8.5 17h3l5.5-11.5 5.5 11.5h3Z", filled: false, width: 1.4 }, { d: "M8.5 15h7", filled: false, width: 1.4 }],
    "fa-thin fa-magnifying-glass-minus": [{ d: "M4 10.5A6.5 6.5 0 1 0 17 10.5A6.5 6.5 0 1 0 4 10.5Z", filled: false, width: 1.4 }, { d: "M15.5 15.5l5 5M7.5 10.5h6", filled: false, width: 1.4 }],
    "fa-thin fa-magnifying-glass-plus": [{ d: "M4 10.5A6.5 6.5 0 1 0 17 10.5A6.5 6.5 0 1 0 4 10.5Z", filled: false, width: 1.4 }, { d: "M15.5 15.5l5 5M7.5 10.5h6M10.5 7.5v6", filled: false, width: 1.4 }],
    "fa-thin fa-hand-paper": [{ d: "M7 13V6.5a1.3 1.3 0 0 1 2.6 0V12M9.6 11V4.5a1.3 1.3 0 0 1 2.6 0V11M12.2 11V5.5a1.3 1.3 0 0 1 2.6 0V12M14.8 12V8a1.3 1.3 0 0 1 2.6 0v6.5c0 4-2.5 6.5-6 6.5-2.6 0-4-1.2-5.4-3.4L4 14.5a1.3 1.3 0 0 1 2.1-1.5L7 14", filled: false, width: 1.3 }],
    "fa-thin fa-volume-up": [{ d: "M4 9.5h3.5L12 5.5v13l-4.5-4H4z", filled: false, width: 1.4 }, { d: "M15 9a4 4 0 0 1 0 6M17.5 6.5a7.5 7.5 0 0 1 0 11", filled: false, width: 1.4 }],
    "fa-thin fa-volume-mute": [{ d: "M4 9.5h3.5L12 5.5v13l-4.5-4H4z", filled: false, width: 1.4 }, { d: "M15 9.5l5 5M20 9.5l-5 5", filled: false, width: 1.4 }],
    "fa-solid fa-wave-square": [{ d: "M2.5 12h3V6h5v12h5V6h5v6h1", filled: false, width: 2.2 }],
    "fa-thin fa-filter": [{ d: "M2.5 7h6.5l3 10.5 3-10.5h6.5", filled: false, width: 1.4 }],
    "fa-solid fa-chart-column": [{ d: "M3.5 3.5v17h17", filled: false, width: 2 }, { d: "M7 11h3v7h-3Z", filled: true, width: 0 }, { d: "M12 6h3v12h-3Z", filled: true, width: 0 }, { d: "M17 9h3v9h-3Z", filled: true, width: 0 }],
    "fa-thin fa-table-columns": [{ d: "M3 4h18v16h-18Z", filled: false, width: 1.4 }, { d: "M3 8.5h18M12 8.5V20", filled: false, width: 1.4 }],
    "fa-solid fa-star": [{ d: "M12 2.8l2.75 5.9 6.45.75-4.8 4.4 1.3 6.35L12 17l-5.7 3.2 1.3-6.35-4.8-4.4 6.45-.75Z", filled: true, width: 0 }],
    "fa-solid fa-trash-can": [{ d: "M9 3h6l1 2h4v2.2H4V5h4Z", filled: true, width: 0 }, { d: "M5.5 8.5h13l-1 12.5h-11Z", filled: true, width: 0 }],
    "fa-solid fa-file-import": [{ d: "M9 2.5h6.5l4.5 4.5v14.5H9v-6h2v4h7V8h-4V4.5h-3v5H9Z", filled: true, width: 0 }, { d: "M2.5 12h9M8.5 9l3 3-3 3", filled: false, width: 2 }],
    "fa-solid fa-lock": [{ d: "M8 10.5V7.5a4 4 0 0 1 8 0v3", filled: false, width: 2.2 }, { d: "M5 10.5h14v10.5H5Z", filled: true, width: 0 }],
    "fa-solid fa-unlock": [{ d: "M8 10.5V7.5a4 4 0 0 1 7.8-1.2", filled: false, width: 2.2 }, { d: "M5 10.5h14v10.5H5Z", filled: true, width: 0 }],
    "fa-thin fa-square-xmark": [{ d: "M4 4h16v16H4Z", filled: false, width: 1.3 }, { d: "M8.5 8.5l7 7M15.5 8.5l-7 7", filled: false, width: 1.3 }],
    "fa-solid fa-caret-down": [{ d: "M6 9.5h12l-6 7Z", filled: true, width: 0 }],
    "fa-light fa-ellipsis": [{ d: "M3.8 12A1.7 1.7 0 1 0 7.2 12A1.7 1.7 0 1 0 3.8 12Z", filled: true, width: 0 }, { d: "M10.3 12A1.7 1.7 0 1 0 13.7 12A1.7 1.7 0 1 0 10.3 12Z", filled: true, width: 0 }, { d: "M16.8 12A1.7 1.7 0 1 0 20.2 12A1.7 1.7 0 1 0 16.8 12Z", filled: true, width: 0 }]
}

function has(key) {
    return icons[key] !== undefined
}

// The parts of the icon; none for an unknown key.
function parts(key) {
    const icon = icons[key]
    return icon !== undefined ? icon : []
}
