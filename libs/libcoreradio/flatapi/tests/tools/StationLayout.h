/* The recording that the C host of the device entries plays: four stations around one centre
 * frequency, shared by the program that writes it (C++) and the host that checks it (C). */
#ifndef VELTRIX_FLATAPI_STATION_LAYOUT_H
#define VELTRIX_FLATAPI_STATION_LAYOUT_H

#define STATIONS_SAMPLE_RATE 500000
#define STATIONS_CENTRE_HZ 98000000ull
#define STATIONS_SECONDS 4

/* AM: 1 kHz tone, 80 % depth. */
#define STATION_AM_OFFSET_HZ (-60000)
#define STATION_AM_TONE_HZ 1000
/* NFM: 700 Hz tone, 2.5 kHz deviation. */
#define STATION_NFM_OFFSET_HZ (-130000)
#define STATION_NFM_TONE_HZ 700
#define STATION_NFM_DEVIATION_HZ 2500
/* USB: a single 1500 Hz tone above the suppressed carrier. */
#define STATION_USB_OFFSET_HZ (-200000)
#define STATION_USB_TONE_HZ 1500
/* WFM stereo: 1 kHz in the left channel only, 3 kHz in the right one only, with RDS. */
#define STATION_WFM_OFFSET_HZ 110000
#define STATION_WFM_LEFT_TONE_HZ 1000
#define STATION_WFM_RIGHT_TONE_HZ 3000
#define STATION_RDS_PI 0xC0DE
#define STATION_RDS_PS "VELTRIX "
#define STATION_RDS_RT "Flat entries: four receivers on one recording"

#endif
