.pragma library

// Icon key -> the icon, drawn for this program on a 24 x 24 grid. "currentColor" is the icon's
// colour, filled in when the icon is shown. One entry per key the views name.
const icons = {
    "fa-solid fa-play": '<path d="M7 4.5v15l12.5-7.5z" fill="currentColor"/>',
    "fa-solid fa-stop": '<rect x="5.5" y="5.5" width="13" height="13" rx="1.5" fill="currentColor"/>',
    "fa-thin fa-redo": '<path d="M19 12a7 7 0 1 1-2.05-4.95" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linecap="round"/><path d="M19.5 3.5v5h-5" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linecap="round" stroke-linejoin="round"/>',
    "fa-thin fa-plus": '<path d="M12 4v16M4 12h16" stroke="currentColor" stroke-width="1.4" stroke-linecap="round"/>',
    "fa-light fa-gears": '<circle cx="9" cy="10" r="3" fill="none" stroke="currentColor" stroke-width="1.6"/><path d="M9 3.5v2.2M9 14.3v2.2M2.5 10h2.2M13.3 10h2.2M4.4 5.4l1.6 1.6M12 13l1.6 1.6M4.4 14.6l1.6-1.6M12 7l1.6-1.6" stroke="currentColor" stroke-width="1.6" stroke-linecap="round"/><circle cx="17" cy="17" r="2" fill="none" stroke="currentColor" stroke-width="1.5"/><path d="M17 12.8v1.4M17 19.8v1.4M12.8 17h1.4M19.8 17h1.4" stroke="currentColor" stroke-width="1.5" stroke-linecap="round"/>',
    "fa-light fa-network-wired": '<rect x="9" y="3" width="6" height="5" rx="1" fill="none" stroke="currentColor" stroke-width="1.6"/><rect x="3" y="16" width="6" height="5" rx="1" fill="none" stroke="currentColor" stroke-width="1.6"/><rect x="15" y="16" width="6" height="5" rx="1" fill="none" stroke="currentColor" stroke-width="1.6"/><path d="M12 8v4M6 16v-4h12v4" fill="none" stroke="currentColor" stroke-width="1.6"/>',
    "fa-light fa-display": '<rect x="3" y="4" width="18" height="12" rx="1.5" fill="none" stroke="currentColor" stroke-width="1.6"/><path d="M9 20h6M12 16v4" stroke="currentColor" stroke-width="1.6" stroke-linecap="round"/>',
    "fa-thin fa-magnifying-glass-minus": '<circle cx="10.5" cy="10.5" r="6.5" fill="none" stroke="currentColor" stroke-width="1.4"/><path d="M15.5 15.5l5 5M7.5 10.5h6" stroke="currentColor" stroke-width="1.4" stroke-linecap="round"/>',
    "fa-thin fa-magnifying-glass-plus": '<circle cx="10.5" cy="10.5" r="6.5" fill="none" stroke="currentColor" stroke-width="1.4"/><path d="M15.5 15.5l5 5M7.5 10.5h6M10.5 7.5v6" stroke="currentColor" stroke-width="1.4" stroke-linecap="round"/>',
    "fa-thin fa-hand-paper": '<path d="M7 13V6.5a1.3 1.3 0 0 1 2.6 0V12M9.6 11V4.5a1.3 1.3 0 0 1 2.6 0V11M12.2 11V5.5a1.3 1.3 0 0 1 2.6 0V12M14.8 12V8a1.3 1.3 0 0 1 2.6 0v6.5c0 4-2.5 6.5-6 6.5-2.6 0-4-1.2-5.4-3.4L4 14.5a1.3 1.3 0 0 1 2.1-1.5L7 14" fill="none" stroke="currentColor" stroke-width="1.3" stroke-linejoin="round"/>',
    "fa-thin fa-volume-up": '<path d="M4 9.5h3.5L12 5.5v13l-4.5-4H4z" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linejoin="round"/><path d="M15 9a4 4 0 0 1 0 6M17.5 6.5a7.5 7.5 0 0 1 0 11" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linecap="round"/>',
    "fa-thin fa-volume-mute": '<path d="M4 9.5h3.5L12 5.5v13l-4.5-4H4z" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linejoin="round"/><path d="M15 9.5l5 5M20 9.5l-5 5" stroke="currentColor" stroke-width="1.4" stroke-linecap="round"/>',
    "fa-solid fa-wave-square": '<path d="M2.5 12h3V6h5v12h5V6h5v6h1" fill="none" stroke="currentColor" stroke-width="2.2" stroke-linejoin="round"/>',
    "fa-solid fa-chart-column": '<path d="M3.5 3.5v17h17" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round"/><rect x="7" y="11" width="3" height="7" fill="currentColor"/><rect x="12" y="6" width="3" height="12" fill="currentColor"/><rect x="17" y="9" width="3" height="9" fill="currentColor"/>',
    "fa-thin fa-table-columns": '<rect x="3" y="4" width="18" height="16" rx="1.5" fill="none" stroke="currentColor" stroke-width="1.4"/><path d="M3 8.5h18M12 8.5V20" stroke="currentColor" stroke-width="1.4"/>',
    "fa-light fa-ellipsis": '<circle cx="5.5" cy="12" r="1.7" fill="currentColor"/><circle cx="12" cy="12" r="1.7" fill="currentColor"/><circle cx="18.5" cy="12" r="1.7" fill="currentColor"/>',
    "fa-light fa-wrench": '<path d="M14.5 3.5a5 5 0 0 0-4.6 6.9L3.8 16.5a1.9 1.9 0 0 0 2.7 2.7l6.1-6.1a5 5 0 0 0 6.9-4.6l-3 3-2.6-.4-.4-2.6z" fill="none" stroke="currentColor" stroke-width="1.6" stroke-linejoin="round"/>'
}

function has(key) {
    return icons[key] !== undefined
}

// A data address of the icon in the given colour; empty for a key without an icon.
function source(key, color) {
    const body = icons[key]
    if (body === undefined)
        return ""
    const svg = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">'
        + body.replace(/currentColor/g, String(color)) + '</svg>'
    return "data:image/svg+xml;utf8," + encodeURIComponent(svg)
}
