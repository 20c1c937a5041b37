create table NUO_TAG (
    TAG_GUID                char(36),
    TAG_GROUP_GUID          char(36),
    TAG_NAME                varchar(150),
    TAG_DESCRIPTION         varchar(600),
    DT_MODIFIED             char(19),
    NUO_VERSION             int64
);
create index NUO_TAG_GUID_INDEX on NUO_TAG (TAG_GUID);
