create table NUO_STYLE (
    STYLE_GUID              char(36),
    STYLE_NAME              varchar(150),
    STYLE_DESCRIPTION       varchar(600),
    STYLE_TEXT_COLOR        char(6),
    STYLE_BACK_COLOR        char(6),
    STYLE_TEXT_BOLD         int,
    STYLE_FLAG_INDEX        int,
    DT_MODIFIED             char(19),
    NUO_VERSION             int64
);
create index NUO_STYLE_GUID_INDEX on NUO_STYLE (STYLE_GUID);
