create table NUO_DOCUMENT_TAG (
    DOCUMENT_GUID           char(36) not null,
    TAG_GUID                char(36) not null
);
create index NUO_DOCUMENT_TAG_DOCUMENT_INDEX on NUO_DOCUMENT_TAG (DOCUMENT_GUID);
create index NUO_DOCUMENT_TAG_TAG_INDEX on NUO_DOCUMENT_TAG (TAG_GUID);
